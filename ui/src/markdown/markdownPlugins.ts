import rehypeHighlight from 'rehype-highlight';
import rehypeKatex from 'rehype-katex';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import type { PluggableList } from 'unified';

import type { CalloutContribution } from '../ipc/types';
import rehypeHeadingIds from './rehypeHeadingIds';
import remarkCallouts from './remarkCallouts';
import remarkWikiLinks from './remarkWikiLinks';

/** The Markdown-tree plug-ins: wiki links first, then the syntax extensions, then callouts. */
export function createRemarkPlugins(calloutTransform: ReturnType<typeof remarkCallouts>): PluggableList {
  return [remarkWikiLinks, remarkGfm, remarkMath, calloutTransform];
}

export function createCalloutTransform(callouts: CalloutContribution[]) {
  return remarkCallouts(callouts);
}

/**
 * The HTML-tree plug-ins. rehype-highlight 7 uses lowlight's common grammars
 * by default and leaves unknown languages unhighlighted without an error.
 * The heading ids are numbered last, over the finished tree.
 */
export const REHYPE_PLUGINS: PluggableList = [rehypeKatex, [rehypeHighlight, { detect: false }], rehypeHeadingIds];
