import { Network } from 'lucide-react';

import { IconButton } from './IconButton';
import { PluginMenu } from './PluginMenu';
import { ThemeMenu } from './ThemeMenu';

export interface AppHeaderProps {
  graphShown: boolean;
  onToggleGraph: () => void;
}

export function AppHeader({ graphShown, onToggleGraph }: AppHeaderProps) {
  return (
    <header className="flex h-12 shrink-0 items-center border-b border-border bg-panel px-3">
      <div className="flex items-center gap-2">
        {/* The square holds one letter; the whole name is left to assistive technology. */}
        <div
          role="img"
          aria-label="Orvane"
          className="grid size-7 place-items-center rounded-lg bg-primary font-semibold text-white"
          data-testid="header-badge"
        >
          O
        </div>
        <span className="text-sm font-semibold tracking-tight">Orvane Markdown</span>
      </div>
      <div className="ml-auto flex items-center gap-1">
        <IconButton label={graphShown ? '返回文档' : '打开关系图谱'} onClick={onToggleGraph}>
          <Network size={17} />
        </IconButton>
        <ThemeMenu />
        <PluginMenu />
      </div>
    </header>
  );
}
