import { memo, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';

import { headingLinesOf, rememberHeadingLines, type HeadingLine } from '../markdown/extractHeadings';
import { scrollToHeadingLine } from '../markdown/headingSources';
import { listHeadings } from '../markdown/renderClient';
import { findScrollContainer } from '../markdown/scrollToAnchor';

export interface TableOfContentsProps {
  content: string;
}

const INDENT_PER_LEVEL = 10;
const BASE_INDENT = 8;
/** Documents longer than this have their headings listed off the page's thread. */
const LISTED_IN_WORKER_FROM = 256 * 1024;
/** Lists longer than this are written lazily, a group at a time. */
const LAZY_FROM = 400;
const GROUP_SIZE = 100;
/** Every entry is one line of text-xs (16 px) with 4 px above and below; 2 px between entries. */
const ENTRY_HEIGHT = 24;
const ENTRY_GAP = 2;
const GROUP_MARGIN = '200% 0px';

// The anchor stays an ordinary fragment link for the user, but the scroll is
// done inside the document so that an id such as "root" reaches the heading
// and not the page's mount element of the same id. It goes to the heading
// rendered from the entry's line, whose id differs from the entry's where
// the rendering changes the text (a formula, say).
function scrollToEntry(event: MouseEvent<HTMLAnchorElement>, content: string, heading: HeadingLine) {
  event.preventDefault();
  scrollToHeadingLine(content, heading.start, heading.entry.id);
}

function Entry({ heading, content }: { heading: HeadingLine; content: string }) {
  const { entry } = heading;
  return (
    <a
      href={`#${entry.id}`}
      title={entry.text}
      className="block truncate rounded px-2 py-1 text-xs text-muted transition hover:bg-surface hover:text-foreground"
      style={{ paddingLeft: (entry.level - 1) * INDENT_PER_LEVEL + BASE_INDENT }}
      onClick={(event) => scrollToEntry(event, content, heading)}
    >
      {entry.text}
    </a>
  );
}

function groupHeight(count: number): number {
  return count * ENTRY_HEIGHT + (count - 1) * ENTRY_GAP;
}

/** A group of entries, written only while near the view, and always as tall as when written. */
const EntryGroup = memo(function EntryGroup({
  entries,
  index,
  shown,
  content,
}: {
  entries: HeadingLine[];
  index: number;
  shown: boolean;
  content: string;
}) {
  return (
    <div data-group={index} className="flex flex-col gap-0.5" style={{ height: groupHeight(entries.length), flexShrink: 0 }}>
      {shown && entries.map((heading, offset) => <Entry key={`${offset}:${heading.entry.id}`} heading={heading} content={content} />)}
    </div>
  );
});

function LazyEntries({ entries, content }: { entries: HeadingLine[]; content: string }) {
  const groups = useMemo(() => {
    const result: HeadingLine[][] = [];
    for (let start = 0; start < entries.length; start += GROUP_SIZE) result.push(entries.slice(start, start + GROUP_SIZE));
    return result;
  }, [entries]);
  const holder = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState<ReadonlySet<number>>(() => new Set([0, 1]));

  useEffect(() => {
    const element = holder.current;
    if (!element || typeof IntersectionObserver !== 'function') {
      setShown(new Set(groups.map((_, index) => index)));
      return;
    }
    const observer = new IntersectionObserver(
      (changes) =>
        setShown((previous) => {
          const next = new Set(previous);
          for (const change of changes) {
            const index = Number((change.target as HTMLElement).dataset.group);
            if (change.isIntersecting) next.add(index);
            else next.delete(index);
          }
          return next;
        }),
      { root: findScrollContainer(element), rootMargin: GROUP_MARGIN },
    );
    for (const group of element.children) observer.observe(group);
    return () => observer.disconnect();
  }, [groups]);

  return (
    <div ref={holder} className="contents">
      {groups.map((group, index) => (
        <EntryGroup key={index} entries={group} index={index} shown={shown.has(index)} content={content} />
      ))}
    </div>
  );
}

/** The headings of `content` with their lines; null while a large document is still being listed. */
function useHeadings(content: string): HeadingLine[] | null {
  const large = content.length >= LISTED_IN_WORKER_FROM;
  const direct = useMemo(() => (large ? null : headingLinesOf(content)), [content, large]);
  const [listed, setListed] = useState<{ content: string; entries: HeadingLine[] } | null>(null);
  useEffect(() => {
    if (!large) return;
    return listHeadings(content, (entries) => {
      if (entries) rememberHeadingLines(content, entries);
      setListed({ content, entries: entries ?? headingLinesOf(content) });
    });
  }, [content, large]);
  if (!large) return direct;
  return listed?.content === content ? listed.entries : null;
}

let listings = 0;

export function TableOfContents({ content }: TableOfContentsProps) {
  const entries = useHeadings(content);
  // A new list gets a new <nav>: React fills a fresh parent in one pass, but
  // inserts entries into one already on the page one by one, walking the
  // later siblings for each.
  const listing = useMemo(() => (listings += 1), [entries]);
  if (entries === null) return null;
  if (entries.length === 0) return <p className="px-4 py-5 text-xs text-muted">当前文档没有标题</p>;
  return (
    <nav key={listing} aria-label="文章目录" className="flex flex-col gap-0.5 px-2 py-3">
      {entries.length < LAZY_FROM ? (
        // Ids can repeat ("A", "A", "A 2" give a, a-2, a-2), and React keys must not.
        entries.map((heading, index) => <Entry key={`${index}:${heading.entry.id}`} heading={heading} content={content} />)
      ) : (
        <LazyEntries entries={entries} content={content} />
      )}
    </nav>
  );
}
