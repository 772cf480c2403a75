// Turns `[[target#heading|alias]]` in Markdown into link nodes whose address
// carries the wiki-link payload.
//
// A wiki link is read by the Markdown tokenizer itself, as one inline
// construct tried at every "[" (and at the "!" of an embed) before link
// brackets are. So it is read in the same left-to-right order as the
// knowledge index reads it: a code span, a maths span, an autolink or a tag
// that begins first hides it; an escaped bracket never opens one; and inline
// markup inside the brackets (emphasis, backticks) is part of the link's text
// rather than splitting it. Matching text nodes afterwards could do none of
// this, so the chips and the index's references drifted apart.
import type { Link, Literal, Nodes, Parent, PhrasingContent, Root, Text } from 'mdast';
import type { CompileContext, Extension as FromMarkdownExtension, Token } from 'mdast-util-from-markdown';
import type { Code, Construct, Extension as SyntaxExtension, State, TokenizeContext, Tokenizer } from 'micromark-util-types';
import type { Processor } from 'unified';

import { encodeWikiLinkHref, parseWikiLinkInner } from './wikiLinks';

/** A wiki link as the tokenizer found it, before the transform turns it into a chip or literal text. */
export interface WikiLinkNode extends Literal {
  type: 'wikiLink';
  /** The source as written, "!" and brackets included. */
  value: string;
  /** The text between the brackets, as written. */
  inner: string;
  /** Written with a leading "!" (an embed). */
  embed: boolean;
}

declare module 'mdast' {
  interface PhrasingContentMap {
    wikiLink: WikiLinkNode;
  }
  interface RootContentMap {
    wikiLink: WikiLinkNode;
  }
}

const EXCLAMATION = 0x21;
const OPEN = 0x5b; // [
const CLOSE = 0x5d; // ]

/** micromark's line endings are the negative codes below -2; the end of input is null. */
function endsLine(code: Code): boolean {
  return code === null || code < -2;
}

/**
 * Where the last failed scan of a text chunk started and the offset at which
 * it failed. Every later start between the two fails the same way: its inner
 * text is a tail of the failed one, with no "]" in it, and ends at the same
 * line ending or lone "]". Remembering this keeps a long run of "[" linear
 * instead of rescanning to the end of the line from each bracket.
 */
interface FailedScan {
  from: number;
  until: number;
}

const failedScans = new WeakMap<TokenizeContext, FailedScan>();

/**
 * `[[`, one or more characters that are neither "]" nor a line ending, `]]`;
 * optionally preceded by "!". A backslash inside is an ordinary character.
 */
const tokenizeWikiLink: Tokenizer = function (this: TokenizeContext, effects, ok, nok) {
  const context = this;
  const startOffset = context.now().offset;
  const failAt = (code: Code) => {
    failedScans.set(context, { from: startOffset, until: context.now().offset });
    return nok(code);
  };
  const start: State = (code) => {
    const failed = failedScans.get(context);
    if (failed && startOffset >= failed.from && startOffset < failed.until) return nok(code);
    effects.enter('wikiLink' as never);
    if (code === EXCLAMATION) {
      effects.enter('wikiLinkEmbed' as never);
      effects.consume(code);
      effects.exit('wikiLinkEmbed' as never);
    } else {
      return openFirst(code);
    }
    return openFirst;
  };
  const openFirst: State = (code) => {
    if (code !== OPEN) return nok(code);
    effects.enter('wikiLinkMarker' as never);
    effects.consume(code);
    return openSecond;
  };
  const openSecond: State = (code) => {
    if (code !== OPEN) return nok(code);
    effects.consume(code);
    effects.exit('wikiLinkMarker' as never);
    return innerStart;
  };
  const innerStart: State = (code) => {
    if (endsLine(code) || code === CLOSE) return nok(code);
    effects.enter('wikiLinkInner' as never);
    return inner(code);
  };
  const inner: State = (code) => {
    if (endsLine(code)) return failAt(code);
    if (code === CLOSE) {
      effects.exit('wikiLinkInner' as never);
      effects.enter('wikiLinkMarker' as never);
      effects.consume(code);
      return closeSecond;
    }
    effects.consume(code);
    return inner;
  };
  const closeSecond: State = (code) => {
    if (code !== CLOSE) return failAt(code);
    effects.consume(code);
    effects.exit('wikiLinkMarker' as never);
    effects.exit('wikiLink' as never);
    return ok;
  };
  return start;
};

const wikiLinkConstruct: Construct = { name: 'wikiLink', tokenize: tokenizeWikiLink };

/** The syntax extension: tried before CommonMark's own "[" and "!" constructs. */
export const wikiLinkSyntax: SyntaxExtension = {
  text: { [OPEN]: wikiLinkConstruct, [EXCLAMATION]: wikiLinkConstruct },
};

function currentWikiLink(context: CompileContext): WikiLinkNode {
  return context.stack[context.stack.length - 1] as unknown as WikiLinkNode;
}

/** Builds `wikiLink` nodes from the tokens. */
export const wikiLinkFromMarkdown: FromMarkdownExtension = {
  enter: {
    wikiLink(this: CompileContext, token: Token) {
      const node: WikiLinkNode = { type: 'wikiLink', value: '', inner: '', embed: false };
      this.enter(node as never, token);
    },
  },
  exit: {
    wikiLinkEmbed(this: CompileContext) {
      currentWikiLink(this).embed = true;
    },
    wikiLinkInner(this: CompileContext, token: Token) {
      currentWikiLink(this).inner = this.sliceSerialize(token);
    },
    wikiLink(this: CompileContext, token: Token) {
      currentWikiLink(this).value = this.sliceSerialize(token);
      this.exit(token);
    },
  },
};

function textNode(value: string): Text {
  return { type: 'text', value };
}

function linkNode(url: string, label: string): Link {
  return { type: 'link', url, title: null, children: [textNode(label)] };
}

/**
 * What a wiki link shows: a chip (after a literal "!" for an embed), or its
 * source as text when it names nothing or sits inside a link's text, where
 * a link of its own cannot be.
 */
export function renderWikiLink(node: WikiLinkNode, insideLink: boolean): Array<Text | Link> {
  const parsed = insideLink ? null : parseWikiLinkInner(node.inner);
  if (!parsed) return [{ ...textNode(node.value), position: node.position }];
  const link: Link = { ...linkNode(encodeWikiLinkHref(parsed.payload), parsed.label), position: node.position };
  return node.embed ? [textNode('!'), link] : [link];
}

const LINK_TYPES = new Set(['link', 'linkReference']);

/**
 * Replaces every `wikiLink` node of the subtree of `node` in place. The walk
 * keeps its own stack rather than recursing, so a document of tens of
 * thousands of nested block quotes cannot overflow the call stack.
 */
export function transformWikiLinks(node: Nodes): void {
  const pending: Array<[Nodes, boolean]> = [[node, false]];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [current, insideLink] = next;
    if (!('children' in current) || current.children.length === 0) continue;
    const parent = current as Parent;
    const childInsideLink = insideLink || LINK_TYPES.has(parent.type);
    if (!parent.children.some((child) => child.type === 'wikiLink' || 'children' in child)) continue;
    const children: Nodes[] = [];
    for (const child of parent.children as Nodes[]) {
      if (child.type === 'wikiLink') {
        // A loop rather than a spread, which would pass one argument per node.
        for (const piece of renderWikiLink(child, childInsideLink)) children.push(piece);
      } else {
        pending.push([child, childInsideLink]);
        children.push(child);
      }
    }
    parent.children = children as PhrasingContent[];
  }
}

export default function remarkWikiLinks(this: Processor) {
  const data = this.data();
  (data.micromarkExtensions ??= []).push(wikiLinkSyntax);
  (data.fromMarkdownExtensions ??= []).push(wikiLinkFromMarkdown);
  return (tree: Root) => {
    transformWikiLinks(tree);
  };
}
