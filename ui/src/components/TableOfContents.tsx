import { useMemo, type MouseEvent } from 'react';

import { extractHeadings } from '../markdown/extractHeadings';
import { scrollToAnchor } from '../markdown/scrollToAnchor';

export interface TableOfContentsProps {
  content: string;
}

const INDENT_PER_LEVEL = 10;
const BASE_INDENT = 8;

// The anchor stays an ordinary fragment link for the user, but the scroll is
// done inside the document so that an id such as "root" reaches the heading
// and not the page's mount element of the same id.
function scrollToEntry(event: MouseEvent<HTMLAnchorElement>, id: string) {
  event.preventDefault();
  scrollToAnchor(id);
}

export function TableOfContents({ content }: TableOfContentsProps) {
  const entries = useMemo(() => extractHeadings(content), [content]);
  if (entries.length === 0) return <p className="px-4 py-5 text-xs text-muted">当前文档没有标题</p>;
  return (
    <nav aria-label="文章目录" className="flex flex-col gap-0.5 px-2 py-3">
      {entries.map((entry, index) => (
        <a
          // Ids can repeat ("A", "A", "A 2" give a, a-2, a-2), and React keys must not.
          key={`${index}:${entry.id}`}
          href={`#${entry.id}`}
          title={entry.text}
          className="block truncate rounded px-2 py-1 text-xs text-muted transition hover:bg-surface hover:text-foreground"
          style={{ paddingLeft: (entry.level - 1) * INDENT_PER_LEVEL + BASE_INDENT }}
          onClick={(event) => scrollToEntry(event, entry.id)}
        >
          {entry.text}
        </a>
      ))}
    </nav>
  );
}
