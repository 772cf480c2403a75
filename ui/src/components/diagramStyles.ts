// Mermaid puts a <style> element of a few hundred rules into every SVG it
// draws, each rule keyed on the SVG's id. With every diagram its own style
// sheet, each one added makes the engine match the whole page against all
// of them again, and the time to put one diagram on the page grows with the
// number already there. Diagrams of one kind and theme carry the same rules
// but for the id, so the rules go once into a shared sheet, keyed on an
// attribute that the SVGs of that kind carry instead.
import { escapeRegExp } from './diagramCache';

const STYLE_ATTRIBUTE = 'data-diagram-style';
/** At most this many sets of rules go into the shared sheet. */
const SHARED_RULE_SETS = 32;

/** Rule text, with the id left out, to the attribute value its SVGs carry. */
const shared = new Map<string, string>();
let sheet: HTMLStyleElement | null = null;

function sharedSheet(): HTMLStyleElement {
  if (!sheet || !sheet.isConnected) {
    sheet = document.createElement('style');
    sheet.dataset.diagramStyles = '';
    document.head.appendChild(sheet);
    shared.clear();
  }
  return sheet;
}

/**
 * The key of the shared rule set that the rules written for the SVG id
 * belong to, the set added to the shared sheet if it is new; null when the
 * rules must stay the SVG's own. The selector keeps an id's weight (`:is()`
 * takes its heaviest argument's), so the rules win over the page's own
 * exactly as they did inside the SVG.
 */
function sharedRulesKey(svgId: string, ruleText: string): string | null {
  const idPattern = new RegExp(`#${escapeRegExp(svgId)}(?![A-Za-z0-9_-])`, 'g');
  const rules = ruleText.replace(idPattern, '#\u0000');
  // Rules that name the SVG's own parts (a filter, a gradient) hold for it alone.
  if (rules.includes(svgId)) return null;
  let key = shared.get(rules);
  if (key === undefined) {
    // Each addition has the engine read the whole sheet again: diagrams of
    // rules unlike any other (their own class definitions) keep them inside.
    if (shared.size >= SHARED_RULE_SETS) return null;
    const target = sharedSheet();
    key = String(shared.size + 1);
    shared.set(rules, key);
    // The id inside :is() names no element; it only gives the selector its weight.
    const selector = `:is(svg[${STYLE_ATTRIBUTE}="${key}"], #orvane-diagram-style-${key})`;
    target.appendChild(document.createTextNode(rules.replace(/#\u0000/g, selector)));
  }
  return key;
}

/**
 * Moves the rules of the SVG's own <style> element into the shared sheet and
 * marks the SVG to match them. Rules that cannot be shared stay inside, made
 * to take effect if they were held back while the diagram was drawn.
 */
export function shareDiagramStyle(svg: Element) {
  const style = svg.querySelector(':scope > style');
  if (!style || !svg.id) return;
  const key = sharedRulesKey(svg.id, style.textContent ?? '');
  if (key === null) {
    style.removeAttribute('type');
    return;
  }
  svg.setAttribute(STYLE_ATTRIBUTE, key);
  style.remove();
}

// A <style> of this type is no style sheet: the engine keeps its text and ignores it.
const HELD_STYLE_TYPE = 'text/x-diagram-rules';

/**
 * Keeps the rules that mermaid puts into the SVG it is drawing from ever
 * becoming a sheet of the page. While a diagram is drawn its SVG stands in
 * the page; a sheet added there, and taken away when the drawing is done,
 * each made the engine match the whole page anew, and at 150 diagrams on the
 * page that was four fifths of a drawing's time. Before mermaid measures
 * anything its rules go into the shared sheet, the SVG is marked to match
 * them, and its own <style> element is held back: written out with the SVG,
 * it is taken out or let take effect when the drawing is put on the page.
 * Rules that cannot be shared take effect in the SVG as before.
 */
export function holdDrawingStyle(svg: Element) {
  const insert = svg.insertBefore;
  svg.insertBefore = function holdStyle<T extends Node>(this: Element, node: T, child: Node | null): T {
    if (node instanceof HTMLStyleElement && !node.isConnected && svg.id) {
      const key = sharedRulesKey(svg.id, node.textContent ?? '');
      if (key !== null) {
        svg.setAttribute(STYLE_ATTRIBUTE, key);
        node.type = HELD_STYLE_TYPE;
      }
    }
    return insert.call(this, node, child) as T;
  };
}
