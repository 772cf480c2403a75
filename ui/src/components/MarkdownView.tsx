import { memo, useMemo } from 'react';
import Markdown from 'react-markdown';

import type { InstalledPlugin } from '../ipc/types';
import { createMarkdownComponents } from '../markdown/createMarkdownComponents';
import { enabledCallouts } from '../markdown/enabledCallouts';
import { REHYPE_PLUGINS, createCalloutTransform, createRemarkPlugins } from '../markdown/markdownPlugins';
import { transformMarkdownUrl } from '../markdown/urlTransform';
import { usePluginStore } from '../stores/pluginStore';

export interface MarkdownViewProps {
  content: string;
  documentId: string | null;
}

const NO_PLUGINS: InstalledPlugin[] = [];

function MarkdownViewBody({ content, documentId }: MarkdownViewProps) {
  const plugins = usePluginStore((state) => (state as { plugins?: InstalledPlugin[] }).plugins ?? NO_PLUGINS);
  const callouts = useMemo(() => enabledCallouts(plugins), [plugins]);
  const remarkPlugins = useMemo(() => createRemarkPlugins(createCalloutTransform(callouts)), [callouts]);
  const components = useMemo(() => createMarkdownComponents(documentId, callouts), [documentId, callouts]);

  // The pipeline runs over the whole text; keep its result while nothing it
  // depends on changes, so re-renders of the shell do not redo the work.
  const rendered = useMemo(
    () => (
      <Markdown
        remarkPlugins={remarkPlugins}
        rehypePlugins={REHYPE_PLUGINS}
        components={components}
        urlTransform={transformMarkdownUrl}
      >
        {content}
      </Markdown>
    ),
    [content, remarkPlugins, components],
  );

  return <article className="markdown-body">{rendered}</article>;
}

export const MarkdownView = memo(MarkdownViewBody);
