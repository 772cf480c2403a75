import type { Element } from 'hast';
import type { MouseEvent, ReactNode } from 'react';
import type { Components } from 'react-markdown';

import { Callout } from '../components/Callout';
import { MermaidDiagram } from '../components/MermaidDiagram';
import { WikiLink } from '../components/WikiLink';
import type { CalloutContribution } from '../ipc/types';
import { hastText } from './hastText';
import { fragmentId, scrollToAnchor } from './scrollToAnchor';
import { isExternalHref } from './urlTransform';
import { decodeWikiLinkHref } from './wikiLinks';

type HeadingTag = 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6';

interface RendererProps {
  node?: Element;
  children?: ReactNode;
}

function headingRenderer(Tag: HeadingTag) {
  // The id was numbered over the whole tree before rendering (rehypeHeadingIds);
  // every other attribute of the heading is dropped.
  return function Heading({ node, children }: RendererProps) {
    const id = node?.properties?.id;
    return <Tag id={id === undefined ? undefined : String(id)}>{children}</Tag>;
  };
}

function propertyText(node: Element | undefined, name: string, camelName: string): string | undefined {
  const value = node?.properties?.[name] ?? node?.properties?.[camelName];
  return value === undefined || value === null ? undefined : String(value);
}

/**
 * Keeps the web view on the page: a fragment scrolls inside the document, and
 * a relative or rejected address (which would load another page, or reload
 * this one for the empty address) does nothing. External links are left to
 * the shell, which opens target="_blank" addresses in the system browser.
 */
function handleLocalLinkClick(event: MouseEvent<HTMLAnchorElement>, href: string) {
  event.preventDefault();
  const id = fragmentId(href);
  if (id !== null) scrollToAnchor(id);
}

/** The renderers of h1–h6, blockquote, a and code for one document and callout list. */
export function createMarkdownComponents(documentId: string | null, callouts: readonly CalloutContribution[]): Components {
  const calloutLookup = new Map<string, CalloutContribution>();
  for (const callout of callouts) calloutLookup.set(callout.id, callout);

  return {
    h1: headingRenderer('h1'),
    h2: headingRenderer('h2'),
    h3: headingRenderer('h3'),
    h4: headingRenderer('h4'),
    h5: headingRenderer('h5'),
    h6: headingRenderer('h6'),

    blockquote({ node, children }: RendererProps) {
      const definition = calloutLookup.get(propertyText(node, 'data-callout-id', 'dataCalloutId') ?? '');
      if (!definition) return <blockquote>{children}</blockquote>;
      const title = propertyText(node, 'data-callout-title', 'dataCalloutTitle') ?? definition.label;
      return (
        <Callout definition={definition} title={title}>
          {children}
        </Callout>
      );
    },

    a({ href, children }: RendererProps & { href?: string }) {
      const address = href ?? '';
      const payload = address === '' ? null : decodeWikiLinkHref(address);
      if (payload) {
        return (
          <WikiLink sourceDocumentId={documentId} target={payload.target} heading={payload.heading}>
            {children}
          </WikiLink>
        );
      }
      if (isExternalHref(address)) {
        return (
          <a href={address} target="_blank" rel="noreferrer">
            {children}
          </a>
        );
      }
      return (
        <a href={address} onClick={(event) => handleLocalLinkClick(event, address)}>
          {children}
        </a>
      );
    },

    code({ node, className, children }: RendererProps & { className?: string }) {
      const classes = className?.split(' ') ?? [];
      if (node && classes.includes('language-mermaid')) {
        return <MermaidDiagram source={hastText(node).replace(/\n$/, '')} />;
      }
      return <code className={className}>{children}</code>;
    },
  };
}
