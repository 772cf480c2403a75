import { BookOpenText } from 'lucide-react';

import type { LoadState } from '../stores/workspaceStore';

export interface WelcomeCardProps {
  documentState: LoadState;
  error: string | null;
}

export function WelcomeCard({ documentState, error }: WelcomeCardProps) {
  return (
    <div className="max-w-md text-center" data-testid="welcome-card">
      <div className="mx-auto mb-5 grid size-14 place-items-center rounded-2xl border border-border bg-panel shadow-panel">
        <BookOpenText size={27} className="text-primary" />
      </div>
      <h1 className="text-xl font-semibold tracking-tight">欢迎使用 Orvane</h1>
      <p className="mt-2 text-sm leading-6 text-muted">
        {documentState === 'loading' ? '正在读取文档…' : '一个轻量、本地优先的 Markdown 文件浏览器。'}
      </p>
      {error !== null && (
        <div
          data-testid="welcome-error"
          className="mt-4 rounded-md border border-red-500/30 bg-red-500/10 px-3 py-2 text-xs text-red-600 dark:text-red-300"
        >
          {error}
        </div>
      )}
    </div>
  );
}
