import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import { createElement, memo, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { createPortal, flushSync } from 'react-dom';
import { renderToStaticMarkup } from 'react-dom/server';

import type { CalloutContribution, InstalledPlugin } from '../ipc/types';
import { setAnchorResolver, setAnchorRevealer } from '../markdown/documentAnchors';
import { enabledCallouts } from '../markdown/enabledCallouts';
import { headingLinesOf, type HeadingLine } from '../markdown/extractHeadings';
import { ShownHeadings, showHeadings } from '../markdown/headingSources';
import { ReadingPlace } from '../markdown/readingPlace';
import { renderMarkdown } from '../markdown/renderClient';
import { findScrollContainer, fragmentId, scrollToAnchor } from '../markdown/scrollToAnchor';
import { isExternalHref } from '../markdown/urlTransform';
import { CHIP_ATTRIBUTE, DIAGRAM_ATTRIBUTE, type CalloutMarkup, type ChipSlot, type DiagramSlot, type MarkupPart } from '../markdown/viewMarkup';
import { CALLOUT_ICONS, usePluginStore } from '../stores/pluginStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { ChunkView } from './chunkView';
import { DocumentErrorBoundary, DocumentFailure, RENDER_FAILURE_DETAIL } from './DocumentErrorBoundary';
import { MermaidDiagram } from './MermaidDiagram';
import { WikiLinkChip } from './WikiLink';

export interface MarkdownViewProps {
  content: string;
  documentId: string | null;
}

const NO_PLUGINS: InstalledPlugin[] = [];
export const PLAIN_TEXT_NOTICE = '文档过大或过于复杂，以纯文本显示。';

const iconMarkup = new Map<string, string>();

/** The callouts with their icons drawn once as markup, for the worker's static boxes. */
function withIconMarkup(callouts: readonly CalloutContribution[]): CalloutMarkup[] {
  return callouts.map((callout) => {
    let markup = iconMarkup.get(callout.icon);
    if (markup === undefined) {
      markup = renderToStaticMarkup(createElement(CALLOUT_ICONS[callout.icon], { size: 15 }));
      iconMarkup.set(callout.icon, markup);
    }
    return { ...callout, iconMarkup: markup };
  });
}

type Mount =
  | { key: string; host: HTMLElement; kind: 'chip'; slot: ChipSlot }
  | { key: string; host: HTMLElement; kind: 'diagram'; slot: DiagramSlot };

function labelElements(slot: ChipSlot): ReactNode {
  return toJsxRuntime({ type: 'root', children: slot.label }, { Fragment, jsx, jsxs, passKeys: true, ignoreInvalidStyle: true });
}

/** The chips and diagrams of one box, mounted into elements that outlive the box's markup. */
const BoxMounts = memo(function BoxMounts({ mounts, documentId }: { mounts: Mount[]; documentId: string | null }) {
  return mounts.map((mount) =>
    createPortal(
      mount.kind === 'chip' ? (
        <WikiLinkChip sourceDocumentId={documentId} target={mount.slot.target} heading={mount.slot.heading}>
          {labelElements(mount.slot)}
        </WikiLinkChip>
      ) : (
        <MermaidDiagram source={mount.slot.source} />
      ),
      mount.host,
      mount.key,
    ),
  );
});

/**
 * Keeps the web view on the page: a fragment scrolls inside the document, and
 * a relative or rejected address (which would load another page, or reload
 * this one for the empty address) does nothing. External links are left to
 * the shell, which opens target="_blank" addresses in the system browser.
 */
function handleLinkClick(event: MouseEvent<HTMLElement>) {
  const anchor = (event.target as Element).closest?.('a');
  if (!anchor || !event.currentTarget.contains(anchor)) return;
  const href = anchor.getAttribute('href') ?? '';
  if (isExternalHref(href)) return;
  event.preventDefault();
  const id = fragmentId(href);
  if (id !== null) scrollToAnchor(id);
}

type Status = 'rendering' | 'done' | 'failed' | 'plain';

/** About this much text goes into one box of a document shown plain. */
const PLAIN_PART_SIZE = 16 * 1024;
// Plain text reads as one block: the pieces join without the code-block frame.
// Wrapped lines need no scrolling of their own, and a block that scrolls
// would take the heading scroll that belongs to the column.
const PLAIN_STYLE =
  'white-space:pre-wrap;overflow:visible;margin:0;padding:0;border:0;border-radius:0;background:transparent;color:inherit;font-size:13px';

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// An anchor takes no room in the text; it keeps the headings' scroll margin.
const PLAIN_ANCHOR_STYLE = 'scroll-margin-top:24px';

/**
 * The text from `start` to `end`, escaped, with an empty anchor at the start
 * of each of `headings` (the heading lines in that stretch that the table of
 * contents lists), so that its entries and heading links still lead
 * somewhere. An id already given stays with its first line.
 */
function plainMarkup(content: string, start: number, end: number, headings: HeadingLine[], placed: Set<string>, ids: string[]): string {
  let markup = '';
  let cursor = start;
  for (const heading of headings) {
    if (placed.has(heading.entry.id)) continue;
    placed.add(heading.entry.id);
    ids.push(heading.entry.id);
    markup += `${escapeHtml(content.slice(cursor, heading.start))}<span id="${escapeHtml(heading.entry.id).replace(/"/g, '&quot;')}" style="${PLAIN_ANCHOR_STYLE}"></span>`;
    cursor = heading.start;
  }
  return markup + escapeHtml(content.slice(cursor, end));
}

/**
 * The whole text as preformatted parts, each cut after a line break where
 * one is near (a single very long line is cut anywhere), behind a short notice.
 */
function plainParts(content: string): MarkupPart[] {
  const notice = `<p role="note" data-testid="document-plain-notice" class="text-xs text-muted">${escapeHtml(PLAIN_TEXT_NOTICE)}</p>`;
  const headings = headingLinesOf(content);
  const placed = new Set<string>();
  const parts: MarkupPart[] = [];
  let next = 0;
  for (let start = 0; start < content.length || parts.length === 0; ) {
    let end = Math.min(content.length, start + PLAIN_PART_SIZE);
    const lineBreak = content.lastIndexOf('\n', end - 1);
    if (end < content.length && lineBreak > start) end = lineBreak + 1;
    // The headings are in text order: hand each part only its own.
    const first = next;
    while (next < headings.length && headings[next].start < end) next += 1;
    const ids: string[] = [];
    const text = plainMarkup(content, start, end, headings.slice(first, next), placed, ids);
    const pre = `<pre style="${PLAIN_STYLE}">${text}</pre>`;
    parts.push({ html: parts.length === 0 ? notice + pre : pre, ids, chips: [], diagrams: [] });
    start = end;
  }
  return parts;
}

interface RenderedDocumentProps {
  content: string;
  documentId: string | null;
  documentName: string;
  callouts: CalloutMarkup[];
}

/**
 * One rendering of one document. The pipeline runs in the rendering worker;
 * its parts arrive as HTML and go into boxes that hold markup only near the
 * view. Chips and diagrams are the only components inside the document.
 */
function RenderedDocument({ content, documentId, documentName, callouts }: RenderedDocumentProps) {
  const articleRef = useRef<HTMLElement>(null);
  const [status, setStatus] = useState<Status>('rendering');
  const [mounts, setMounts] = useState<Array<Mount[] | undefined>>([]);

  useLayoutEffect(() => {
    const hosts = new Map<string, HTMLElement>();
    const mountPlaceholders = (index: number, element: HTMLElement, part: MarkupPart) => {
      const added: Mount[] = [];
      for (const placeholder of element.querySelectorAll<HTMLElement>(`[${CHIP_ATTRIBUTE}],[${DIAGRAM_ATTRIBUTE}]`)) {
        const chip = placeholder.getAttribute(CHIP_ATTRIBUTE);
        const slotIndex = Number(chip ?? placeholder.getAttribute(DIAGRAM_ATTRIBUTE));
        const key = `${index}:${chip === null ? 'diagram' : 'chip'}:${slotIndex}`;
        let host = hosts.get(key);
        if (!host) {
          // The chip's wrapper and the diagram's <pre> as the view has always drawn them.
          host = document.createElement(chip === null ? 'pre' : 'span');
          if (chip !== null) host.className = 'wiki-link-wrapper';
          hosts.set(key, host);
          added.push(
            chip === null
              ? { key, host, kind: 'diagram', slot: part.diagrams[slotIndex] }
              : { key, host, kind: 'chip', slot: part.chips[slotIndex] },
          );
        }
        placeholder.replaceWith(host);
      }
      if (added.length > 0) {
        // Mounted before the box paints, so a chip is never shown without its behaviour.
        flushSync(() =>
          setMounts((previous) => {
            const next = [...previous];
            next[index] = [...(previous[index] ?? []), ...added];
            return next;
          }),
        );
      }
    };
    const article = articleRef.current!;
    // Outside a column (a test's bare page) nothing scrolls, and there is no place to keep.
    const column = findScrollContainer(article);
    const place = column ? new ReadingPlace(column, article) : null;
    let view = new ChunkView(article, { onFill: mountPlaceholders });
    const headings = new ShownHeadings(content);
    const stopListing = showHeadings(headings);
    const stopRevealing = setAnchorRevealer((id) => view.reveal(id));
    const stopResolving = setAnchorResolver((id) => headings.resolve(id));
    const stopRendering = renderMarkdown(content, callouts, {
      onPart: (part) => {
        view.append(part);
        // A scroll waiting for this part goes on once its markup is in the view.
        headings.add(part);
      },
      onDone: () => {
        headings.finish();
        setStatus('done');
      },
      onError: (message) => {
        console.error('document rendering failed', message);
        headings.finish();
        setStatus('failed');
      },
      onTimeout: () => {
        // What was rendered gives way to the whole text, in the same boxes.
        view.destroy();
        article.textContent = '';
        view = new ChunkView(article, { onFill: () => {} });
        plainParts(content).forEach((part) => view.append(part));
        // The plain text's anchors carry the table's own ids.
        headings.restart();
        headings.finish();
        setStatus('plain');
      },
    });
    return () => {
      stopRendering();
      stopResolving();
      stopRevealing();
      stopListing();
      view.destroy();
      place?.destroy();
    };
  }, [content, callouts]);

  if (status === 'failed') return <DocumentFailure documentName={documentName} detail={RENDER_FAILURE_DETAIL} />;
  return (
    <>
      <article
        key="rendered"
        ref={articleRef}
        className="markdown-body"
        aria-busy={status === 'rendering'}
        data-plain={status === 'plain' ? true : undefined}
        style={{ overflowAnchor: 'none' }}
        onClick={handleLinkClick}
      />
      {mounts.map((boxMounts, index) => boxMounts && <BoxMounts key={index} mounts={boxMounts} documentId={documentId} />)}
    </>
  );
}

let renderings = 0;

function MarkdownViewBody({ content, documentId }: MarkdownViewProps) {
  const plugins = usePluginStore((state) => (state as { plugins?: InstalledPlugin[] }).plugins ?? NO_PLUGINS);
  const documentName = useWorkspaceStore((state) => state.activeDocument?.name ?? '');
  const callouts = useMemo(() => withIconMarkup(enabledCallouts(plugins)), [plugins]);
  // Every rendering gets a fresh subtree: a new article, new chips and
  // diagrams, and a boundary that has not failed.
  const rendering = useMemo(() => (renderings += 1), [content, documentId, callouts]);

  return (
    <DocumentErrorBoundary key={rendering} documentName={documentName}>
      <RenderedDocument content={content} documentId={documentId} documentName={documentName} callouts={callouts} />
    </DocumentErrorBoundary>
  );
}

export const MarkdownView = memo(MarkdownViewBody);
