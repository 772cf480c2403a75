import { Download, LoaderCircle, PackageOpen, Puzzle } from 'lucide-react';
import { useState } from 'react';

import { usePluginStore } from '../stores/pluginStore';
import { PluginCard } from './PluginCard';

const MENU_BUTTON_CLASS =
  'grid size-8 place-items-center rounded-md text-muted transition hover:bg-surface hover:text-foreground';

export function PluginMenu() {
  const [open, setOpen] = useState(false);
  const plugins = usePluginStore((state) => state.plugins);
  const status = usePluginStore((state) => state.status);
  const error = usePluginStore((state) => state.error);
  const install = usePluginStore((state) => state.install);

  return (
    <div className="relative">
      <button
        type="button"
        aria-label="管理插件"
        title="管理插件"
        className={MENU_BUTTON_CLASS}
        onClick={() => setOpen((value) => !value)}
      >
        <Puzzle size={17} />
      </button>
      {open && (
        <div
          data-testid="plugin-menu"
          className="absolute right-0 top-10 z-50 w-80 overflow-hidden rounded-lg border border-border bg-panel shadow-xl"
        >
          <div className="border-b border-border px-3 py-2">
            <div className="text-xs font-semibold">插件</div>
            <div className="text-[10px] text-muted">仅运行经过验证的声明式贡献点</div>
          </div>
          <div className="max-h-80 overflow-auto p-1.5">
            {status === 'loading' && (
              <div className="flex items-center gap-2 px-2 py-5 text-xs text-muted">
                <LoaderCircle size={13} className="animate-spin" />
                正在加载插件…
              </div>
            )}
            {status !== 'loading' && plugins.length === 0 && (
              <div className="px-3 py-6 text-center">
                <PackageOpen size={22} className="mx-auto mb-2 text-muted" />
                <div className="text-xs">尚未安装插件</div>
                <div className="mt-1 text-[10px] text-muted">导入 JSON 清单后自动启用</div>
              </div>
            )}
            {plugins.map((plugin) => (
              <PluginCard key={plugin.manifest.id} plugin={plugin} />
            ))}
          </div>
          <div className="border-t border-border p-1.5">
            <button
              type="button"
              className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-xs hover:bg-surface"
              onClick={() => void install()}
            >
              <Download size={13} />
              导入插件清单
            </button>
            {error !== null && <div className="px-2 py-1 text-[10px] text-red-500">{error}</div>}
          </div>
        </div>
      )}
    </div>
  );
}
