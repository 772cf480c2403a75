// @vitest-environment node
//
// The page and the knowledge index read wiki links separately: the page
// through its Markdown pipeline, the index through the back end's parser.
// When they disagree, a chip resolves while its target's backlinks do not
// list the source, or the reverse. This test runs both readers over the same
// documents and fails on every wiki link that one of them finds and the
// other does not, or that the two place on different lines, naming the
// document and the line; and likewise on every link to a ".md" file that
// the index stores as a backlink where the page shows none, or the reverse.
//
// The back end's side is build/orvane-reference-dump (built by `make build`),
// which prints the parser's references as JSON.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import type { Element, Root as HastRoot } from 'hast';
import type { Link } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { visit } from 'unist-util-visit';
import { afterAll, describe, expect, it } from 'vitest';

import remarkDisplayMath from './displayMath';
import { hastText } from './hastText';
import { renderDocument } from './renderPipeline';
import remarkWikiLinks from './remarkWikiLinks';
import type { CalloutMarkup, ChipSlot } from './viewMarkup';
import { decodeWikiLinkHref } from './wikiLinks';

const DUMP_PROGRAM = process.env.ORVANE_REFERENCE_DUMP ?? resolve(__dirname, '../../../build/orvane-reference-dump');

const CALLOUTS: CalloutMarkup[] = [
  { id: 'tip', label: 'Tip', color: [16, 185, 129], icon: 'tip', iconMarkup: '<svg></svg>' },
  { id: 'note', label: 'Note', color: [59, 130, 246], icon: 'note', iconMarkup: '<svg></svg>' },
];

/**
 * One wiki link as either side reports it; the alias is compared as the label
 * the chip shows. The rendered chips carry no line: the page's lines come
 * from its Markdown tree (`pageLines`).
 */
interface Reference {
  target: string;
  heading: string | null;
  label: string;
  line?: number;
}

interface DumpedReference {
  kind: 'wiki' | 'markdown';
  target: string;
  heading: string | null;
  display: string | null;
  line: number;
}

// --- the differences the two sides are meant to have -----------------------

/**
 * The only differences left on purpose, each named with its reason:
 * - Links to ".md" files written as Markdown links are references of the
 *   index, while the page shows them as ordinary links and never as chips:
 *   they are compared apart from the wiki links, by target, heading and line.
 * - The index takes a Markdown link's destination as written, up to the
 *   first ")": it decodes no escape or character reference, balances no
 *   parentheses and reads no title, and takes a destination with blanks that
 *   the page reads as no link. Only links whose destination holds none of
 *   these (no blank, "<", ">", "(", ")", backslash, "&" or quote) are
 *   compared.
 * - Each side trims its own set of blank characters: the index the Unicode
 *   White_Space property (which has U+0085 and lacks U+FEFF), the page its
 *   whitespace list (which has U+FEFF and lacks U+0085). Texts are compared
 *   with both characters trimmed away at their ends, and a link that is left
 *   with neither target nor heading is dropped on both sides.
 */
const DIFFERENTLY_TRIMMED = /^[\u0085\ufeff]+|[\u0085\ufeff]+$/g;

function normalised(reference: Reference): Reference | null {
  const target = reference.target.replace(DIFFERENTLY_TRIMMED, '');
  const heading = reference.heading?.replace(DIFFERENTLY_TRIMMED, '') || null;
  const label = reference.label.replace(DIFFERENTLY_TRIMMED, '');
  if (target === '' && heading === null) return null;
  return { target, heading, label, line: reference.line };
}

// --- the two readers ---------------------------------------------------------

/** The chips the page's renderer (the worker's pipeline, segments and all) makes of `markdown`. */
async function pageReferences(markdown: string): Promise<Reference[]> {
  const chips: ChipSlot[] = [];
  await renderDocument({ content: markdown, callouts: CALLOUTS }, (part) => chips.push(...part.chips), async () => true);
  return chips.map((chip) => ({
    target: chip.target,
    heading: chip.heading,
    label: chip.label.map((node) => hastText(node)).join(''),
  }));
}

/**
 * The lines of the page's chips, by chip: where its Markdown tree, read whole
 * with the view's Markdown plug-ins, puts each wiki link it turns into a
 * link. The reader counts CR, LF and CRLF each as one line end.
 */
function pageLines(markdown: string): Map<string, number[]> {
  const processor = unified().use(remarkParse).use([remarkWikiLinks, remarkGfm, remarkMath, remarkDisplayMath]);
  const tree = processor.runSync(processor.parse(markdown));
  const lines = new Map<string, number[]>();
  visit(tree, 'link', (node: Link) => {
    const payload = decodeWikiLinkHref(node.url);
    const line = node.position?.start.line;
    if (!payload || line === undefined) return;
    const label = node.children.map((child) => ('value' in child ? child.value : '')).join('');
    const kept = normalised({ target: payload.target, heading: payload.heading, label });
    if (kept) lines.set(key(kept), [...(lines.get(key(kept)) ?? []), line]);
  });
  return lines;
}

function labelFromIndex(reference: DumpedReference): string {
  if (reference.display !== null) return reference.display;
  return [reference.target, reference.heading ?? ''].filter((part) => part !== '').join('#');
}

/** A link to a ".md" file, as the index reads it from a destination. */
interface MarkdownLink {
  target: string;
  heading: string | null;
  line: number;
}

/** The characters of a destination that the two sides read apart (see above). */
const DESTINATION_READ_APART = /[\s<>()\\&"']/;

/** The ".md" link a destination names, by the index's rule; null for none. */
function markdownLinkOf(destination: string, line: number): MarkdownLink | null {
  if (DESTINATION_READ_APART.test(destination)) return null;
  if (destination.includes('://') || destination.startsWith('mailto:') || destination.startsWith('#')) return null;
  const hash = destination.indexOf('#');
  const path = hash === -1 ? destination : destination.slice(0, hash);
  if (!path.toLowerCase().endsWith('.md')) return null;
  const heading = hash === -1 ? null : destination.slice(hash + 1) || null;
  return { target: path, heading, line };
}

/**
 * The ".md" links the page shows: the links of its HTML tree, which holds
 * only the footnotes the page shows and only the table cells under a head,
 * each read back to its destination as written.
 */
function pageMarkdownLinks(markdown: string): MarkdownLink[] {
  const processor = unified().use(remarkParse).use([remarkWikiLinks, remarkGfm, remarkMath, remarkDisplayMath]).use(remarkRehype);
  const tree = processor.runSync(processor.parse(markdown)) as HastRoot;
  // The reader drops a byte-order mark that opens the text and counts from after it.
  const start = markdown.charCodeAt(0) === 0xfeff ? 1 : 0;
  const links: MarkdownLink[] = [];
  visit(tree, 'element', (node: Element) => {
    if (node.tagName !== 'a' || !node.position || node.properties.title) return;
    const source = markdown.slice(start + (node.position.start.offset ?? 0), start + (node.position.end.offset ?? 0));
    if (!source.startsWith('[') || !source.endsWith(')') || !source.includes('](')) return;
    // What stands between the last "](" and the final ")", trimmed and out
    // of its angle brackets as the index takes it.
    const written = source.slice(source.lastIndexOf('](') + 2, -1).trim().replace(/^<+|<+$/g, '').replace(/^>+|>+$/g, '');
    const link = markdownLinkOf(written, node.position.start.line);
    if (link) links.push(link);
  });
  return links;
}

const workFolder = mkdtempSync(join(tmpdir(), 'orvane-links-'));
afterAll(() => rmSync(workFolder, { recursive: true, force: true }));

/** The references the index stores for each of `documents`, from one run of the dump program. */
function dumpedReferences(documents: string[]): DumpedReference[][] {
  const files = documents.map((text, index) => {
    const file = join(workFolder, `${index}.md`);
    writeFileSync(file, text);
    return file;
  });
  const output = execFileSync(DUMP_PROGRAM, files, { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  return (JSON.parse(output) as Array<{ references: DumpedReference[] }>).map((entry) => entry.references);
}

/** The ".md" links among the index's references, read back from their target and heading. */
function indexMarkdownLinks(references: DumpedReference[]): MarkdownLink[] {
  return references
    .filter((reference) => reference.kind === 'markdown')
    .map((reference) => markdownLinkOf(`${reference.target}${reference.heading === null ? '' : `#${reference.heading}`}`, reference.line))
    .filter((link): link is MarkdownLink => link !== null);
}

/** The wiki links the index stores for each of `documents`. */
function indexReferences(documents: string[]): Reference[][] {
  return dumpedReferences(documents).map((references) =>
    references
      .filter((reference) => reference.kind === 'wiki')
      .map((reference): Reference => ({
        target: reference.target,
        heading: reference.heading,
        label: labelFromIndex(reference),
        line: reference.line,
      })),
  );
}

// --- comparing ----------------------------------------------------------------

function key(reference: Reference): string {
  return JSON.stringify([reference.target, reference.heading, reference.label]);
}

/** The lines of the index's references, to name them in a report. */
function linesOf(references: Reference[]): Map<string, number[]> {
  const lines = new Map<string, number[]>();
  for (const reference of references) {
    const kept = normalised(reference);
    if (kept && reference.line !== undefined) lines.set(key(kept), [...(lines.get(key(kept)) ?? []), reference.line]);
  }
  return lines;
}

function counted(references: Reference[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const reference of references) {
    const kept = normalised(reference);
    if (kept) counts.set(key(kept), (counts.get(key(kept)) ?? 0) + 1);
  }
  return counts;
}

/** The line a difference is on: the index's line, or else the first line naming the chip's target. */
function lineOf(markdown: string, target: string, indexLines: number[] | undefined): string {
  const lines = markdown.split(/\r\n|\r|\n/);
  const at = indexLines?.[0] ?? lines.findIndex((line) => line.includes('[[') && line.includes(target)) + 1;
  return at > 0 ? `line ${at} ${JSON.stringify(lines[at - 1])}` : 'line not found';
}

function sortedLines(lines: number[] | undefined): string {
  return [...(lines ?? [])].sort((a, b) => a - b).join(', ');
}

/**
 * Every wiki link that only one side finds, or that both find on different
 * lines (a backlink names its line), one text per difference; empty when the
 * two agree. Lines are compared where both sides and the page's tree hold
 * the same number of that chip.
 */
function differences(name: string, markdown: string, page: Reference[], index: Reference[]): string[] {
  const onPage = counted(page);
  const inIndex = counted(index);
  const indexLines = linesOf(index);
  const linesOnPage = pageLines(markdown);
  const found: string[] = [];
  for (const [entry, count] of onPage) {
    const [atPage, atIndex] = [linesOnPage.get(entry), indexLines.get(entry)];
    if (inIndex.get(entry) !== count || atPage?.length !== count || atIndex?.length !== count) continue;
    if (sortedLines(atPage) !== sortedLines(atIndex)) {
      const [target, heading, label] = JSON.parse(entry) as [string, string | null, string];
      found.push(
        `${name}: target ${JSON.stringify(target)}, heading ${JSON.stringify(heading)}, label ${JSON.stringify(label)} ` +
          `is on line ${sortedLines(atPage)} on the page but line ${sortedLines(atIndex)} in the index\n` +
          `  document: ${JSON.stringify(markdown)}`,
      );
    }
  }
  for (const [entry, count] of onPage) {
    const missing = count - (inIndex.get(entry) ?? 0);
    if (missing > 0) {
      found.push(report(name, markdown, entry, undefined, missing, 'a chip on the page but not stored by the index'));
    }
  }
  for (const [entry, count] of inIndex) {
    const missing = count - (onPage.get(entry) ?? 0);
    if (missing > 0) {
      found.push(report(name, markdown, entry, indexLines.get(entry), missing, 'stored by the index but no chip on the page'));
    }
  }
  return found;
}

function report(name: string, markdown: string, entry: string, lines: number[] | undefined, count: number, what: string) {
  const [target, heading, label] = JSON.parse(entry) as [string, string | null, string];
  const times = count > 1 ? ` (${count} times)` : '';
  return (
    `${name}, ${lineOf(markdown, target, lines)}: target ${JSON.stringify(target)}, heading ` +
    `${JSON.stringify(heading)}, label ${JSON.stringify(label)} is ${what}${times}\n  document: ${JSON.stringify(markdown)}`
  );
}

/** Every ".md" link that only one side finds, as often as it is missing, one text per difference. */
function markdownLinkDifferences(name: string, markdown: string, page: MarkdownLink[], index: MarkdownLink[]): string[] {
  const count = (links: MarkdownLink[]) => {
    const counts = new Map<string, number>();
    for (const link of links) counts.set(JSON.stringify(link), (counts.get(JSON.stringify(link)) ?? 0) + 1);
    return counts;
  };
  const [onPage, inIndex] = [count(page), count(index)];
  const found: string[] = [];
  const report = (from: Map<string, number>, other: Map<string, number>, what: string) => {
    for (const [entry, times] of from) {
      const missing = times - (other.get(entry) ?? 0);
      if (missing <= 0) continue;
      const { target, heading, line } = JSON.parse(entry) as MarkdownLink;
      found.push(
        `${name}, line ${line} ${JSON.stringify(markdown.split(/\r\n|\r|\n/)[line - 1])}: a link to ${JSON.stringify(target)}, ` +
          `heading ${JSON.stringify(heading)} is ${what}${missing > 1 ? ` (${missing} times)` : ''}\n  document: ${JSON.stringify(markdown)}`,
      );
    }
  };
  report(onPage, inIndex, 'a link on the page but not stored by the index');
  report(inIndex, onPage, 'stored by the index but no link on the page');
  return found;
}

async function compareAll(named: Array<[string, string]>): Promise<string[]> {
  const dumped = dumpedReferences(named.map(([, markdown]) => markdown));
  const found: string[] = [];
  for (const [at, [name, markdown]] of named.entries()) {
    const wikiLinks = dumped[at]
      .filter((reference) => reference.kind === 'wiki')
      .map((reference): Reference => ({ target: reference.target, heading: reference.heading, label: labelFromIndex(reference), line: reference.line }));
    found.push(...differences(name, markdown, await pageReferences(markdown), wikiLinks));
    found.push(...markdownLinkDifferences(name, markdown, pageMarkdownLinks(markdown), indexMarkdownLinks(dumped[at])));
  }
  return found;
}

// --- the inputs ---------------------------------------------------------------

/** The lines where the two readers once disagreed, and their neighbours. */
const TRICKY: Array<[string, string]> = [
  ['escaped bar in a table', '| View | Note |\n| --- | --- |\n| [[Table view\\|Table]] | x |'],
  ['unescaped bar in a table splits the cell', '| a |\n| - |\n| [[Table view|Table]] |'],
  ['escaped bars in alias and heading', '| a |\n| - |\n| [[a#h\\|b\\|c]] |'],
  ['escaped bar outside a table', '[[Table view\\|Table]]'],
  ['callout marker before a link', '> [!tip] use [[Sync|the sync service]] or [git](https://example.com/x)'],
  ['callout with more lines', '> [!note] Title [[A]]\n> body [[B]] and [x](b.md)\n> [[C|c]]'],
  ['bracket pair then a link', '[a] [[b]] [c](d.md)'],
  ['link text holding a wiki link', '[see [[Plan]]](b.md) and [[After]]'],
  ['wiki link holding a link', '[[Plan|see [x](b.md)]]'],
  ['wiki link then parenthesis', '[[Plan]](other.md)'],
  ['inline code inside', '[[a `b` c]]'],
  ['emphasis inside', '[[a *b* c]] [[d _e_ f]]'],
  ['unmatched backtick inside', '[[a `b]] c` d'],
  ['escaped brackets', '\\[\\[x\\]\\]'],
  ['escaped first bracket', '\\[[x]] and [\\[y]] and [[z\\]] and \\\\[[w]]'],
  ['character references', '&#91;&#91;x]] &lbrack;[y]]'],
  ['backtick fence', '```\n[[a]]\n```\n[[b]]'],
  ['tilde fence', '~~~\n[[a]]\n~~~\n[[b]]'],
  ['longer fence holds a shorter one', '````\n```\n[[a]]\n```\n[[b]]\n````\n[[c]]'],
  ['info string does not close', '```js\n[[a]]\n```js\n[[b]]\n```\n[[c]]'],
  ['other fence character inside', '~~~\n```\n[[a]]\n~~~\n[[b]]'],
  ['backtick info string with a backtick', '``` a`b\n[[a]]\n```'],
  ['two backticks are a code span', '``\n[[a]]\n``\n\n[[b]]'],
  ['indented fence', '  ```\n  [[a]]\n  ```\n[[b]]'],
  ['indented code', '    [[a]]\n\n\t[[b]]\n[[c]]\n    [[d]]'],
  ['fence indented too far', '    ```\n[[a]]\n    ```'],
  ['fence in a list item', '- ```\n  [[a]]\n\n[[b]]\n\n1.  text\n\n    ```\n    [[c]]\n    ```'],
  ['unclosed fence', '[[a]]\n```\n[[b]]\n# H [[c]]'],
  ['fence in a quote', '> ```\n> [[a]]\n> ```\n> [[b]]'],
  ['quote ends the fence', '> ```\n> [[a]]\n[[b]]'],
  ['maths fence', '$$\n[[a]]\n$$\n[[b]]'],
  ['maths closed at the end of its last line', '# T\n\n$$\\begin{aligned}\nx &= 1 [[a]]\n\\end{aligned}$$\n\n正文继续 ENDMARK [[Target]]。\n\n## 小节'],
  ['maths opened and closed with text', '$$a = [[a]]\nb$$\n\n正文 A [[b]]。\n\n$$\nc \\\\ d [[c]]\n$$\n\n正文 B [[d]]。'],
  ['maths of one line', '前文 [[a]]。\n\n$$x^2 + [[b]] = z^2$$\n\n后文 [[c]]。\n$$[[d]]$$\n[[e]]'],
  ['inline maths at the start of a line', '$$[[a]]$$ is [[b]]\n$$x$$ and $$[[c]]$$ [[d]]'],
  ['maths closes only at an unescaped run', '$$\na \\$$ [[a]]\nb\\\\$$ \n[[b]]\n$$$\n[[c]]$$\n$$$ [[d]]'],
  ['maths closed on its line in containers', '> $$x\n> [[a]]$$\n> [[b]]\n\n- $$\n  [[c]]\n  y$$\n  [[d]]\n\n> $$\n> [[e]]\n\n[[f]]'],
  ['maths of one line after a table', '| a |\n| - |\n| [[a]] |\n$$[[b]]$$\n[[c]]'],
  ['inline code of several lengths', '`[[a]]` ``[[b]]`` ``` `[[c]]` ``` `` ` `` [[d]]'],
  ['backtick left open', '`a [[b]]'],
  ['runs of different lengths', '``a` [[b]] `c``'],
  ['code span across lines', 'a `b\n[[c]]\nd` [[e]]'],
  ['code span across lazy quote lines', '> a `b\n[[c]]` [[d]]'],
  ['inline maths', '$[[a]]$ $$[[b]]$$ $c [[d]]'],
  ['html block', '<div>\n[[a]]\n</div>\n\n[[b]]'],
  ['html comment on one line', '<!-- [[a]] -->\n[[b]]'],
  ['html comment over lines', '<!--\n[[a]]\n-->\n[[b]]'],
  ['html block of a raw element', '<script>\n[[a]]\n</script>\n[[b]]'],
  ['html block of a lone tag', '<span>\n[[a]]\n\n[[b]]'],
  ['tag opening a paragraph', '<span>[[a]]</span> [[b]]'],
  ['tag attribute', 'x <b title="[[a]]">[[b]]</b>'],
  ['inline comment', 'x <!-- [[a]] --> [[b]]'],
  ['autolinks', '<https://example.com/[[a]]> <a@b.co> [[b]]'],
  ['nested brackets', '[[[a]]] [[b]]] [[[c]] [[d]e]]'],
  ['empty forms', '[[]] [[ ]] [[#]] [[|x]] [[ # | ]] [[#h]]'],
  ['embeds', '![[a.png]] ![[b|c]] ![x](p.png) ![[ ]]'],
  ['image description holding a wiki link', '![see [[a]]](p.png) [[b]]'],
  ['image inside link text', '[![x](p.png) [[a]]](b.md) [[c]]'],
  ['link inside link text', '[a [b](c.md) [[d]]](e.md)'],
  ['heading', '# Title [[a]]\n## [[b#c|d]] ##'],
  ['table header and rows', '| [[a]] | `[[b]]` |\n|:-|-:|\n| [[c]] | d |\nrow [[e]]\n\n[[f]]'],
  ['table after a paragraph', 'x [[a]]\n| [[b]] |\n| - |\n| [[c]] |'],
  ['table in a quote', '> | a |\n> | - |\n> | [[b\\|c]] |\n\n[[d]]'],
  ['block quotes nested', '> [[a]]\n>> [[b]]\n> > > [[c]]\nlazy [[d]]'],
  ['links and images next to wiki links', '[x](a.md)[[b]]![y](c.png)[[d]][e](https://f.g)[[h]]'],
  ['CRLF', '# T [[a]]\r\n```\r\n[[b]]\r\n```\r\n| a |\r\n| - |\r\n| [[c\\|d]] |\r\n\r\n> [!tip] [[e]] [f](g)\r\n'],
  ['lone carriage return', 'x\r[[Note]]'],
  ['lone carriage return ends indented code', '    code\r[[Note]]'],
  ['every kind of line end', 'a\r\n[[A]]\r\r[[B]]\n\r[[C]]\r```\r[[D]]\r```\r[[E]]'],
  ['tab after a quote marker and a space', '> \t[[Note]]'],
  ['tab after a bullet and a space', '- \t[[Note]]'],
  ['tab after an ordered marker and a space', '1. \t[[Note]]'],
  ['tab and spaces after a quote marker are code', '>\t  [[Note]]'],
  ['tab and spaces after a bullet are code', '-\t  [[Note]]'],
  ['maths opened after a tab in an item', '* \t$$\n\t[[Note]]\n\t$$\n[[After]]'],
  ['tabs in nested containers', '> \t> \t[[A]]\n>\t>\t[[B]]\n\n- a\n\t- \t[[C]]\n\t\t[[D]]'],
  ['list items after indented code', '>     code\n\n2)      [[A]]\n\n- a\n\n      code\n2)      [[B]]\n\n    code\n\n2)      [[C]]'],
  ['list item after code on the line that closed a list', '1. <!-- a -->\n \t![x](q.md)\n  2)      [[A]]'],
  ['empty list items', '-\n     [[a]]\n\n1.\n      [[b]]\n\n-\t\n\n    [[c]]\n\n\t[[d]]'],
  ['wiki link as a definition destination', '[ref]: [[Note]]'],
  ['wiki link in a definition title', '[ref]: https://example.com "see [[Note]]"'],
  ['definitions over lines, then text', '[a]:\n[[A]]\n[b]: /u \'t\n[[B]]\nb\'\n  [c]: <d e>\n[[C]]'],
  ['definition destination holding U+0000', '[a]: x\0[[N]]'],
  ['definitions that are text', '[ref]: /u "t [[A]]" x\n\n[ref]: <a b> [[B]]\n\n[a]: (x [[C]]\n\nx\n[ref]: [[D]]'],
  ['table after a setext heading in a quote', '> Title\n> =\n| a | b |\n| - | - |\n| `x | [[L]] ` |'],
  ['no table after a quote opened in a paragraph', 'x\n> -\na|b\n-|-\n`c|[[L]]`'],
  ['blank characters trimmed differently', '[[\ufeffa\ufeff]] [[b\u0085]] [[\ufeff]]'],
  ['footnote never called', '[^1]: [[Note]]\n\n[^2]: [[Other]]\n[[After]]'],
  ['called footnote of several paragraphs', 'x[^1]\n\n[^1]: First.\n\n    [[Note]] in the second paragraph.\n\n\t[[Tab]] too\n\n        [[Code]]\n\n[[After]]'],
  ['footnote definition ends a paragraph', '`[[Note]]\n[^1]: `'],
  ['footnote called from a footnote', 'a[^x]\n\n[^X]: b[^y] [[A]]\n[^y]: [[B]]\n[^z]: [[C]]\n\n[^x]: [[D]]'],
  ['footnote calls that show nothing', '![a[^1]](p.png) `[^2]` <!-- [^3] -->\n\n[^1]: [[A]]\n[^2]: [[B]]\n[^3]: [[C]]'],
  ['footnote in containers', '> a[^1]\n>\n> [^1]: [[A]]\n>     [[B]]\n\n- [^2]: [[C]]\n\n      [[D]]'],
  ['lazy line of a footnote', 'a[^1]\n\n[^1]: b\n[[A]]\n\n[[B]]'],
  ['footnote nested in a footnote', 'x[^2]\n\n[^1]: a\n\n    [^2]: b\n\n    [[A]]\n\n\t[[B]]\n\n      [[C]]\n\n> [^3]: [^4]: c\n>\n>     [[D]] [^3]'],
  ['byte-order mark before indented code', '\ufeff    [[Note]]'],
  ['byte-order mark before maths', '\ufeff$$\n$$\n[[Note]]'],
  ['byte-order mark before a footnote', '\ufeff[^1]: [[Note]]\n\n[[After]]'],
  ['comments and instructions ending where they open', '<!-->\n[[a]]\n\n<!--->\n[[b]]\n\n<?>\n[[c]]'],
  ['character data ending after an odd run', '<![CDATA[ x ]]]>\n[[a]]\n\n[[b]]'],
  ['U+0000 in a wiki link and a destination', '[[\u0000]] [ [[C]]](\u0000)'],
  ['indented blank line before an item at 0', 'a\n    \n0.     [[b]]\n\n[[c]]'],
  ['one-column tables', 'a\n-:\n[[b|c]]\n\n|\n-|\n[[a|b]]'],
  ['link inside an image description', '![a [[b]] [c](d)](e)'],
  ['footnote calls before parentheses', 'See [^a](b.md) and [^b](c.md)\n\n[^a]: note'],
  ['footnote call before a wiki link in parentheses', 'x [^1]([[A]])\n\n[^1]: note'],
  ['footnote call before parentheses in link text', '[see [^a](x) more](c.md)\n\n[^a]: n'],
  ['image of a footnote label', '![^1](p.png) [[A]]\n\n[^1]: [[F]]'],
  ['destinations the index trims', '[a]( b.md ) [c](<d.md>) [e](<f g.md>)'],
  ['footnote labels holding a backtick', 'x [^a`b] [[A]] `c\n\n[^a`b]: n\n\ny [^c`d] [[B]] `e'],
];

/** A small seeded generator (mulberry32), so every run tests the same documents. */
function randomFrom(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    below: (n: number) => Math.floor(next() * n),
    chance: (p: number) => next() < p,
    pick: <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)],
  };
}

type Random = ReturnType<typeof randomFrom>;

const TARGETS = ['Plan', 'Sync', 'Table view', 'notes/Plan', 'a b', '日本語', 'C#', 'x.png'];
const ALIASES = ['the plan', 'Table', 'see', 'b|c'];
const HEADINGS = ['Goals', 'Set up', 'h'];

function wikiLink(random: Random, inTable: boolean): string {
  const bar = inTable ? '\\|' : random.pick(['|', '|', '\\|']);
  const target = random.pick(TARGETS);
  switch (random.below(7)) {
    case 0:
      return `[[${target}]]`;
    case 1:
      return `[[${target}${bar}${random.pick(ALIASES)}]]`;
    case 2:
      return `[[${target}#${random.pick(HEADINGS)}]]`;
    case 3:
      return `[[#${random.pick(HEADINGS)}]]`;
    case 4:
      return `![[${target}]]`;
    case 5:
      return `[[ ${target} # ${random.pick(HEADINGS)} ${bar} ${random.pick(ALIASES)} ]]`;
    default:
      return `[[${target}${bar}${random.pick(['a `b` c', 'a *b* c', '`x`'])}]]`;
  }
}

function inlinePiece(random: Random, inTable: boolean): string {
  const ticks = '`'.repeat(1 + random.below(3));
  switch (random.below(22)) {
    case 0:
    case 1:
    case 2:
      return wikiLink(random, inTable);
    case 3:
      return `${ticks}${random.pick(['code', wikiLink(random, true), ' ` '])}${ticks}`;
    case 4:
      return ticks;
    case 5:
      return `[${random.pick(['text', wikiLink(random, true), '`]`'])}](${random.pick(['a.md', 'https://e.com/a.md', 'b.txt', '<c d.md>', 'e.md "t"'])})`;
    case 6:
      return `![${random.pick(['alt', wikiLink(random, true)])}](${random.pick(['p.png', 'q.md'])})`;
    case 7:
      return random.pick(['[', ']', '[x]', '[!tip]', '[[', ']]', '(', ')', '](', '[]']);
    case 8:
      return random.pick(['\\[', '\\]', '\\[\\[x\\]\\]', '\\\\', '\\`', '\\|', '\\$']);
    case 9:
      return random.pick(['<span>', '</span>', '<b title="[[x]]">', '<!-- [[y]] -->', '<br/>', '<a href="z">']);
    case 10:
      return random.pick(['<https://e.com/[[q]]>', '<me@e.com>', 'https://e.com/x']);
    case 11:
      return random.pick(['$x$', '$$y$$', '$', '$[[m]]$']);
    case 12:
      return random.pick(['*em*', '_em_', '**strong**', '~~gone~~']);
    case 13:
      return random.pick(['&amp;', '&#91;', '&#93;']);
    case 14:
      // A footnote call, which shows its definition if there is one; before
      // parentheses, or after "!", it is a call only where no link or image
      // takes its brackets.
      return `${random.pick(['', 'x', '!'])}[^${random.pick(FOOTNOTE_LABELS)}]${random.pick(['', '', '', '(b.md)', `(${wikiLink(random, true)})`, '(p.png)'])}`;
    default:
      return random.pick(['word', 'text', 'a', 'note', '笔记', '—', '#', '|'].filter((w) => !inTable || w !== '|'));
  }
}

function inlineLine(random: Random, inTable = false): string {
  const count = 1 + random.below(6);
  const pieces: string[] = [];
  for (let i = 0; i < count; i += 1) pieces.push(inlinePiece(random, inTable));
  return pieces.join(random.chance(0.8) ? ' ' : '');
}

function fencedBlock(random: Random): string {
  const marker = random.pick(['```', '~~~', '````', '~~~~', '$$', '$$']);
  const lines = [marker + random.pick(['', 'js', ' md', ' x^2 [[a]]'])];
  const inner = 1 + random.below(3);
  for (let i = 0; i < inner; i += 1) {
    lines.push(random.chance(0.3) ? random.pick(['```', '~~~', '```js']) : inlineLine(random));
  }
  // Display maths is as often closed at the end of its last line as alone.
  if (marker === '$$' && random.chance(0.5)) lines[lines.length - 1] += random.pick(['$$', ' $$', '\\$$', '$$$']);
  else if (random.chance(0.9)) lines.push(marker);
  return lines.join('\n');
}

function oneLineFormula(random: Random): string {
  return `${random.pick(['', '  '])}$$${random.pick(['x^2', ' [[a]] ', wikiLink(random, false), 'a $ b'])}$$${random.pick(['', ' ', ' tail [[t]]'])}`;
}

function tableBlock(random: Random): string {
  const columns = 1 + random.below(3);
  const row = () => `| ${Array.from({ length: columns }, () => inlineLine(random, true)).join(' | ')} |`;
  const rows = [row(), `|${Array.from({ length: columns }, () => random.pick([' --- ', ':-', '-:', ':-:'])).join('|')}|`];
  const body = random.below(4);
  for (let i = 0; i < body; i += 1) rows.push(random.chance(0.15) ? `| [[a|b]] | ${inlineLine(random, true)} |` : row());
  return rows.join('\n');
}

/**
 * What follows a container marker: mostly a space, sometimes tabs, which
 * reach the next multiple of four columns from the line's start and of which
 * the marker's one blank may take a part.
 */
const MARKER_GAPS = [' ', ' ', ' ', ' ', ' \t', '\t', '\t  ', ' \t\t', '  \t'];

/** A line that may end the paragraph above it as a setext underline, or start an empty item. */
const UNDERLINES = ['=', '-', '===', '---', '  ==  ', '= =', '-\t'];

function quoteBlock(random: Random): string {
  const depth = 1 + random.below(2);
  const prefix = Array.from({ length: depth }, () => `>${random.pick(MARKER_GAPS)}`).join('');
  const opening = random.chance(0.1) ? random.pick(UNDERLINES) : '';
  const lines = [prefix + (opening || (random.chance(0.5) ? `[!${random.pick(['tip', 'note', 'warn'])}] ` : '') + inlineLine(random))];
  const more = random.below(3);
  for (let i = 0; i < more; i += 1) {
    const text = random.chance(0.15) ? random.pick(UNDERLINES) : inlineLine(random);
    lines.push((random.chance(0.2) ? '' : prefix) + text);
  }
  if (random.chance(0.2)) lines.push(prefix + '```', prefix + inlineLine(random), prefix + '```');
  return lines.join('\n');
}

const DEFINITION_LABELS = ['ref', 'r 1', 'a\\]b', ' ', '[x]', 'Plan'];
const DEFINITION_DESTINATIONS = ['[[Plan]]', '<[[a b]]>', 'https://e.com/x', '/u(x)', '(x', '<a b>', '`x`', '[[Sync|s]]'];
const DEFINITION_TITLES = ['', '', ' "see [[Sync]]"', "\n'over\n[[Sync]] lines'", ' (t [[a]])', ' "t" x', '\n"[[x]]" tail', ' "open [[u]]'];

/** Link reference definitions, perhaps several and perhaps followed by text; valid or not. */
function definitionBlock(random: Random): string {
  const lines: string[] = [];
  const count = 1 + random.below(3);
  for (let i = 0; i < count; i += 1) {
    const gap = random.pick([' ', ' ', '', '\n']);
    lines.push(
      `${random.pick(['', '', '  '])}[${random.pick(DEFINITION_LABELS)}]:${gap}${random.pick(DEFINITION_DESTINATIONS)}${random.pick(DEFINITION_TITLES)}`,
    );
  }
  if (random.chance(0.4)) lines.push(inlineLine(random));
  const text = lines.join('\n');
  return random.chance(0.2) ? text.replace(/^/gm, '> ') : text;
}

/** Footnote labels, matched without regard to case; "a b" is no label. */
const FOOTNOTE_LABELS = ['1', '2', 'note', 'NOTE', 'a b'];

/**
 * A footnote definition, called or not: its first paragraph on the label's
 * line, then perhaps more paragraphs indented by four columns, or lines that
 * are not, which continue its paragraph lazily or end it.
 */
function footnoteBlock(random: Random): string {
  const lines = [`${random.pick(['', '', ' '])}[^${random.pick(FOOTNOTE_LABELS)}]:${random.pick([' ', ' ', '', '\t', '   '])}${inlineLine(random)}`];
  const more = random.below(4);
  for (let i = 0; i < more; i += 1) {
    if (random.chance(0.6)) lines.push('');
    const indent = random.pick(['    ', '    ', '\t', '  ', '', '        ']);
    lines.push(indent + (random.chance(0.2) ? random.pick(['- ', '> ', '```', '$$', '[^2]: ']) : '') + inlineLine(random));
  }
  return lines.join('\n');
}

function setextBlock(random: Random): string {
  return `${inlineLine(random)}\n${random.pick(UNDERLINES)}`;
}

/** A table right under a block quote, a list or a setext heading, with no blank line between. */
function tableAfterContainer(random: Random): string {
  const above = random.pick([quoteBlock, listBlock, setextBlock])(random);
  return `${random.chance(0.3) ? `${inlineLine(random)}\n` : ''}${above}\n${tableBlock(random)}`;
}

function htmlBlock(random: Random): string {
  return random.pick([
    `<div>\n${inlineLine(random)}\n</div>`,
    `<!-- ${inlineLine(random)} -->`,
    `<!--\n${inlineLine(random)}\n-->`,
    `<script>\n${inlineLine(random)}\n</script>`,
    `<details>\n<summary>${inlineLine(random)}</summary>\n</details>`,
  ]);
}

function listBlock(random: Random): string {
  const items: string[] = [];
  const count = 1 + random.below(3);
  for (let i = 0; i < count; i += 1) {
    const marker = random.pick(['-', '*', '+', '1.', '2)']);
    const gap = random.pick(MARKER_GAPS);
    if (random.chance(0.1)) {
      // Display maths in the item, its lines indented by a tab or by spaces.
      const indent = random.pick(['\t', '  ', '    ']);
      items.push(`${marker}${gap}$$`, `${indent}${inlineLine(random)}`);
      if (random.chance(0.7)) items.push(`${indent}$$`);
      continue;
    }
    items.push(`${random.chance(0.3) ? '  ' : ''}${marker}${gap}${inlineLine(random)}`);
    if (random.chance(0.3)) items.push(`${random.pick(['  ', '  ', '\t', ' \t'])}${inlineLine(random)}`);
  }
  return items.join('\n');
}

function block(random: Random): string {
  switch (random.below(14)) {
    case 13:
      return footnoteBlock(random);
    case 12:
      return tableAfterContainer(random);
    case 11:
      return setextBlock(random);
    case 10:
      return definitionBlock(random);
    case 9:
      return Array.from({ length: 1 + random.below(2) }, () => `${random.pick(['    ', '\t', '      '])}${inlineLine(random)}`).join('\n');
    case 8:
      return random.chance(0.3) ? oneLineFormula(random) : listBlock(random);
    case 0:
      return fencedBlock(random);
    case 1:
      return tableBlock(random);
    case 2:
      return quoteBlock(random);
    case 3:
      return htmlBlock(random);
    case 4:
      return `${'#'.repeat(1 + random.below(3))} ${inlineLine(random)}`;
    default:
      return Array.from({ length: 1 + random.below(3) }, () => inlineLine(random)).join('\n');
  }
}

function generatedDocuments(seed: number, count: number): Array<[string, string]> {
  const random = randomFrom(seed);
  const documents: Array<[string, string]> = [];
  for (let n = 0; n < count; n += 1) {
    const blocks = Array.from({ length: 1 + random.below(6) }, () => block(random));
    // Mostly a blank line between blocks, as notes are written; sometimes
    // none, so that one block has to interrupt or continue the other.
    let text = blocks.reduce((joined, next) => joined + (random.chance(0.75) ? '\n\n' : '\n') + next);
    // Line ends as files bring them: CRLF throughout, or each line ending
    // in its own way, a lone CR among them.
    if (random.chance(0.15)) text = text.replace(/\n/g, '\r\n');
    else if (random.chance(0.15)) text = text.replace(/\n/g, () => random.pick(['\n', '\r', '\r\n']));
    // Some editors save a byte-order mark first.
    if (random.chance(0.1)) text = `\ufeff${text}`;
    documents.push([`generated document ${n} (seed ${seed})`, text]);
  }
  return documents;
}

// --- the checks ---------------------------------------------------------------

describe('the page and the knowledge index read the same links', () => {
  it('has the back end reference dump to compare against', () => {
    expect(
      existsSync(DUMP_PROGRAM),
      `${DUMP_PROGRAM} is missing: build it with "make build" (the differential link test needs it)`,
    ).toBe(true);
  });

  it.each(TRICKY)('agrees on %s', async (name, markdown) => {
    expect(await compareAll([[name, markdown]])).toEqual([]);
  });

  it('agrees on generated documents', async () => {
    // ORVANE_LINK_SEED and ORVANE_LINK_COUNT try other documents while hunting a difference.
    const seed = Number(process.env.ORVANE_LINK_SEED ?? 20261213);
    const found = await compareAll(generatedDocuments(seed, Number(process.env.ORVANE_LINK_COUNT ?? 400)));
    expect(found.slice(0, 20).join('\n\n'), `${found.length} differences`).toBe('');
  }, 60_000);

  it('finds the wiki links of the examples on both sides', async () => {
    const examples = ['| a |\n| - |\n| [[Table view\\|Table]] |', '> [!tip] use [[Sync|the sync service]] or [git](https://e.com)'];
    const index = indexReferences(examples);
    expect(index.map((references) => references.map((reference) => reference.target))).toEqual([['Table view'], ['Sync']]);
    const page = await Promise.all(examples.map((markdown) => pageReferences(markdown)));
    expect(page.map((references) => references.map((reference) => reference.target))).toEqual([['Table view'], ['Sync']]);
  });
});
