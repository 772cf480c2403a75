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
 * Moves the rules of the SVG's own <style> element into the shared sheet and
 * marks the SVG to match them. The selector keeps an id's weight (`:is()`
 * takes its heaviest argument's), so the rules win over the page's own
 * exactly as they did inside the SVG.
 */
export function shareDiagramStyle(svg: Element) {
  const style = svg.querySelector(':scope > style');
  if (!style || !svg.id) return;
  const idPattern = new RegExp(`#${escapeRegExp(svg.id)}(?![A-Za-z0-9_-])`, 'g');
  const rules = (style.textContent ?? '').replace(idPattern, '#\u0000');
  // Rules that name the SVG's own parts (a filter, a gradient) hold for it alone.
  if (rules.includes(svg.id)) return;
  let key = shared.get(rules);
  if (key === undefined) {
    // Each addition has the engine read the whole sheet again: diagrams of
    // rules unlike any other (their own class definitions) keep them inside.
    if (shared.size >= SHARED_RULE_SETS) return;
    const target = sharedSheet();
    key = String(shared.size + 1);
    shared.set(rules, key);
    // The id inside :is() names no element; it only gives the selector its weight.
    const selector = `:is(svg[${STYLE_ATTRIBUTE}="${key}"], #orvane-diagram-style-${key})`;
    target.appendChild(document.createTextNode(rules.replace(/#\u0000/g, selector)));
  }
  svg.setAttribute(STYLE_ATTRIBUTE, key);
  style.remove();
}
