import type { CSSProperties, ReactNode } from 'react';

import type { CalloutContribution } from '../ipc/types';
import { CALLOUT_ICONS } from '../stores/pluginStore';

export interface CalloutProps {
  definition: CalloutContribution;
  title: string;
  children?: ReactNode;
}

/**
 * The colour goes in as one custom property through the style object, so the
 * web view sets it with `setProperty`; no CSS text is ever assembled.
 */
function calloutStyle([red, green, blue]: CalloutContribution['color']): CSSProperties {
  return { '--callout-color': `${red} ${green} ${blue}` } as CSSProperties;
}

export function Callout({ definition, title, children }: CalloutProps) {
  const Icon = CALLOUT_ICONS[definition.icon];
  return (
    <aside className="markdown-callout" data-callout={definition.id} style={calloutStyle(definition.color)}>
      <div className="markdown-callout-title">
        <Icon size={15} />
        <span>{title}</span>
      </div>
      <div className="markdown-callout-content">{children}</div>
    </aside>
  );
}
