import { Trash2 } from 'lucide-react';

import type { InstalledPlugin } from '../ipc/types';
import { usePluginStore } from '../stores/pluginStore';

export interface PluginCardProps {
  plugin: InstalledPlugin;
}

export function PluginCard({ plugin }: PluginCardProps) {
  const toggle = usePluginStore((state) => state.toggle);
  const remove = usePluginStore((state) => state.remove);
  const { manifest, enabled } = plugin;

  const confirmRemove = () => {
    if (window.confirm(`确定卸载插件\u201c${manifest.name}\u201d吗\uff1f`)) void remove(manifest.id);
  };

  return (
    <div className="rounded-md px-2 py-2 hover:bg-surface" data-testid="plugin-card" data-plugin-id={manifest.id}>
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <div className="truncate text-xs font-semibold">
            {manifest.name} <span className="font-normal text-muted">v{manifest.version}</span>
          </div>
          <div className="mt-0.5 line-clamp-2 text-[10px] leading-4 text-muted">{manifest.description}</div>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={enabled}
          aria-label={`${enabled ? '停用' : '启用'}${manifest.name}`}
          className={`relative mt-0.5 h-5 w-9 rounded-full transition ${enabled ? 'bg-primary' : 'bg-border'}`}
          onClick={() => void toggle(manifest.id, !enabled)}
        >
          <span
            className={`absolute top-0.5 size-4 rounded-full bg-white shadow transition ${enabled ? 'left-[18px]' : 'left-0.5'}`}
          />
        </button>
      </div>
      <div className="mt-1.5 flex items-center text-[10px] text-muted">
        {manifest.author} · {manifest.contributes.callouts.length} 个 Callout
        <button
          type="button"
          title="卸载插件"
          aria-label={`卸载${manifest.name}`}
          className="ml-auto grid size-6 place-items-center rounded hover:bg-red-500/10 hover:text-red-500"
          onClick={confirmRemove}
        >
          <Trash2 size={12} />
        </button>
      </div>
    </div>
  );
}
