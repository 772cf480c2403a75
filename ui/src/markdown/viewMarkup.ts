// The rendered tree shaped as the view shows it, then written out as HTML:
// the renderer rules for headings, quotes, links and code applied to the
// tree itself, so the page only has to set the markup. Chips and diagrams,
// which have state and behaviour, become placeholders that the page mounts
// its components into.
import type { Element, ElementContent, Properties, Root, RootContent } from 'hast';
import { toHtml } from 'hast-util-to-html';
import { urlAttributes } from 'html-url-attributes';

import type { CalloutContribution } from '../ipc/types';
import { hastShownText, hastText } from './hastText';
import { markupNode } from './katexMarkup';
import { slugify } from './slugify';
import { isExternalHref, transformMarkdownUrl } from './urlTransform';
import { decodeWikiLinkHref } from './wikiLinks';

/** A callout definition with its icon's markup, which the page draws once per list. */
export interface CalloutMarkup extends CalloutContribution {
  iconMarkup: string;
}

/** A wiki-link chip: its payload and its label, as a tree the page turns into elements. */
export interface ChipSlot {
  target: string;
  heading: string | null;
  label: ElementContent[];
}

/** A Mermaid block: the diagram's source. */
export interface DiagramSlot {
  source: string;
}

/** Placeholders carry the index of their slot in the part they belong to. */
export const CHIP_ATTRIBUTE = 'data-chip';
export const DIAGRAM_ATTRIBUTE = 'data-diagram';

/** A heading of the part and where its source begins in the document's text. */
export interface RenderedHeading {
  start: number;
  id: string;
  /**
   * The slug of the text a reader sees, where it differs from the text the
   * id comes from: a formula's markup text holds it up to three times, so a
   * link written as the heading reads finds it through this.
   */
  shown?: string;
}

/** One finished part of the document. */
export interface MarkupPart {
  html: string;
  /** Every element id in the part, for scrolling to an anchor that is not on the page. */
  ids: string[];
  chips: ChipSlot[];
  diagrams: DiagramSlot[];
  /**
   * The headings whose source the part knows, in document order. A heading's
   * id comes from its rendered text, which may differ from its line's (a
   * formula, a chip's label, a character reference): the table of contents
   * finds the heading of a line through these.
   */
  headings?: RenderedHeading[];
}

const HEADING_TAGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const TABLE_PARTS = new Set(['table', 'thead', 'tbody', 'tfoot', 'tr']);
const TABLE_CELLS = new Set(['td', 'th']);
const INTER_ELEMENT_WHITESPACE = /^[ \t\n\f\r]*$/;

function classList(element: Element): string[] {
  const value: unknown = element.properties.className;
  return Array.isArray(value) ? value.map(String) : typeof value === 'string' ? value.split(' ') : [];
}

function propertyText(element: Element, name: string, camelName = name): string | undefined {
  const value = element.properties[name] ?? element.properties[camelName];
  return value === undefined || value === null ? undefined : String(value);
}

/** The URL rule on every URL-valued attribute, as react-markdown applies it. */
function transformUrls(element: Element) {
  for (const [name, tags] of Object.entries(urlAttributes)) {
    if (!Object.prototype.hasOwnProperty.call(element.properties, name)) continue;
    if (tags === null || tags.includes(element.tagName)) {
      element.properties[name] = transformMarkdownUrl(String(element.properties[name] || ''));
    }
  }
}

/** React writes a data attribute of `true` as the text "true". */
function reactDataValues(properties: Properties) {
  for (const [name, value] of Object.entries(properties)) {
    if (value === true && /^data[A-Z]/.test(name)) properties[name] = 'true';
  }
}

function element(tagName: string, properties: Properties, children: Array<ElementContent | ReturnType<typeof markupNode>>): Element {
  return { type: 'element', tagName, properties, children: children as ElementContent[] };
}

function calloutBox(definition: CalloutMarkup, title: string, content: ElementContent[]): Element {
  const [red, green, blue] = definition.color.map((part) => Number(part));
  return element('aside', { className: ['markdown-callout'], dataCallout: definition.id, style: `--callout-color: ${red} ${green} ${blue};` }, [
    element('div', { className: ['markdown-callout-title'] }, [markupNode(definition.iconMarkup), element('span', {}, [{ type: 'text', value: title }])]),
    element('div', { className: ['markdown-callout-content'] }, content),
  ]);
}

/**
 * Applies the view's rules to one block and its descendants, in place,
 * collecting ids, chips, diagrams and headings into `part`. The block's
 * positions count from `sourceStart` in the document's text. Returns the
 * block to write.
 */
export function shapeBlock(block: RootContent, callouts: Map<string, CalloutMarkup>, part: MarkupPart, sourceStart = 0): RootContent {
  if (block.type !== 'element') return block;
  const holder = element('div', {}, [block as ElementContent]);
  const pending: Element[] = [holder];
  while (pending.length > 0) {
    const parent = pending.pop()!;
    const children = parent.children;
    for (let index = 0; index < children.length; index += 1) {
      const child = children[index];
      if (child.type !== 'element') continue;
      const shaped = shapeElement(child, callouts, part, sourceStart);
      children[index] = shaped;
      if (shaped.type === 'element') {
        const id = shaped.properties.id;
        if (id !== undefined && id !== null) part.ids.push(String(id));
        pending.push(shaped);
      }
    }
  }
  return holder.children[0] as RootContent;
}

function shapeElement(node: Element, callouts: Map<string, CalloutMarkup>, part: MarkupPart, sourceStart: number): ElementContent {
  transformUrls(node);
  reactDataValues(node.properties);
  const tag = node.tagName;
  if (TABLE_PARTS.has(tag)) {
    // React leaves whitespace out of table markup, where it may not stand.
    node.children = node.children.filter((child) => child.type !== 'text' || !INTER_ELEMENT_WHITESPACE.test(child.value));
    return node;
  }
  if (TABLE_CELLS.has(tag) && typeof node.properties.align === 'string') {
    // A column's alignment as the view has always set it: a style, not the old attribute.
    const { align, ...rest } = node.properties;
    node.properties = { ...rest, style: `text-align: ${align}` };
    return node;
  }
  if (HEADING_TAGS.has(tag)) {
    // Numbered over the whole document before; every other attribute is dropped.
    const id = node.properties.id;
    node.properties = id === undefined ? {} : { id: String(id) };
    // The footnote section's heading is made by the pipeline and has no source.
    const offset = node.position?.start.offset;
    if (id !== undefined && offset !== undefined) (part.headings ??= []).push(renderedHeading(node, sourceStart + offset, String(id)));
    return node;
  }
  if (tag === 'blockquote') {
    const definition = callouts.get(propertyText(node, 'data-callout-id', 'dataCalloutId') ?? '');
    if (!definition) {
      node.properties = {};
      return node;
    }
    return calloutBox(definition, propertyText(node, 'data-callout-title', 'dataCalloutTitle') ?? definition.label, node.children);
  }
  if (tag === 'a') {
    const address = propertyText(node, 'href') ?? '';
    const payload = address === '' ? null : decodeWikiLinkHref(address);
    if (payload) {
      part.chips.push({ target: payload.target, heading: payload.heading, label: node.children });
      // The label is shaped too (an image's address, say) before the part is sent.
      return element('span', { className: ['wiki-link-wrapper'], [toPropertyName(CHIP_ATTRIBUTE)]: part.chips.length - 1 }, node.children);
    }
    node.properties = isExternalHref(address) ? { href: address, target: '_blank', rel: ['noreferrer'] } : { href: address };
    return node;
  }
  if (tag === 'pre') {
    const code = node.children.find((inner): inner is Element => inner.type === 'element' && inner.tagName === 'code');
    if (code && classList(code).includes('language-mermaid')) {
      part.diagrams.push({ source: hastText(code).replace(/\n$/, '') });
      return element('pre', { [toPropertyName(DIAGRAM_ATTRIBUTE)]: part.diagrams.length - 1 }, []);
    }
    return node;
  }
  if (tag === 'code') {
    const classes = classList(node);
    node.properties = classes.length === 0 ? {} : { className: classes };
    return node;
  }
  return node;
}

function renderedHeading(node: Element, start: number, id: string): RenderedHeading {
  const shown = hastShownText(node);
  return shown === hastText(node) ? { start, id } : { start, id, shown: slugify(shown) };
}

function toPropertyName(attribute: string): string {
  return attribute.replace(/-([a-z])/g, (_, letter: string) => letter.toUpperCase());
}

/** Writes a block out; markup nodes (formulas, icons) go in unchanged. */
export function blockToHtml(block: RootContent): string {
  return toHtml(block as unknown as Root, { allowDangerousHtml: true });
}

export function emptyPart(): MarkupPart {
  return { html: '', ids: [], chips: [], diagrams: [], headings: [] };
}

/** Exact id to definition; a later definition with the same id wins. */
export function calloutLookup(callouts: readonly CalloutMarkup[]): Map<string, CalloutMarkup> {
  const lookup = new Map<string, CalloutMarkup>();
  for (const callout of callouts) lookup.set(callout.id, callout);
  return lookup;
}
