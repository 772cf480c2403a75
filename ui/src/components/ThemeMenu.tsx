import { Check, Download, Palette } from 'lucide-react';
import { useState } from 'react';

import { importThemeFile } from '../ipc/commands';
import { useThemeStore } from '../stores/themeStore';
import { formatRgb } from '../theme/themes';
import { ICON_BUTTON_CLASSES } from './IconButton';

const IMPORT_FAILURE_TEXT = '主题文件无效或无法安装';

export function ThemeMenu() {
  const [open, setOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const theme = useThemeStore((state) => state.theme);
  const availableThemes = useThemeStore((state) => state.availableThemes);
  const selectTheme = useThemeStore((state) => state.selectTheme);
  const registerTheme = useThemeStore((state) => state.registerTheme);

  const importTheme = async () => {
    setError(null);
    try {
      const imported = await importThemeFile();
      if (!imported) return;
      registerTheme(imported);
      selectTheme(imported.id);
    } catch {
      // Whatever failed (file, write, dialog, bridge), the user sees one fixed text.
      setError(IMPORT_FAILURE_TEXT);
    }
  };

  return (
    <div className="relative">
      <button
        type="button"
        aria-label="选择主题"
        title="选择主题"
        className={ICON_BUTTON_CLASSES}
        onClick={() => setOpen((value) => !value)}
      >
        <Palette size={17} />
      </button>
      {open && (
        <div
          data-testid="theme-menu"
          className="absolute right-0 top-10 z-50 w-64 overflow-hidden rounded-lg border border-border bg-panel shadow-xl"
        >
          <div className="border-b border-border px-3 py-2">
            <div className="text-xs font-semibold">主题</div>
            <div className="text-[10px] text-muted">当前：{theme.name}</div>
          </div>
          <div className="max-h-72 overflow-auto p-1.5">
            {availableThemes.map((candidate) => (
              <button
                key={candidate.id}
                type="button"
                data-testid="theme-option"
                data-theme-id={candidate.id}
                className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-xs hover:bg-surface"
                onClick={() => selectTheme(candidate.id)}
              >
                <span
                  className="size-4 rounded-full border border-border"
                  style={{ backgroundColor: `rgb(${formatRgb(candidate.tokens.primary)})` }}
                />
                <span className="truncate">{candidate.name}</span>
                <span className="ml-auto text-[10px] text-muted">{candidate.appearance === 'dark' ? '深色' : '浅色'}</span>
                {candidate.id === theme.id && <Check size={13} className="text-primary" />}
              </button>
            ))}
          </div>
          <div className="border-t border-border p-1.5">
            <button
              type="button"
              className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-xs hover:bg-surface"
              onClick={() => void importTheme()}
            >
              <Download size={13} />
              导入 JSON 主题
            </button>
            {error !== null && <div className="px-2 py-1 text-[10px] text-red-500">{error}</div>}
          </div>
        </div>
      )}
    </div>
  );
}
