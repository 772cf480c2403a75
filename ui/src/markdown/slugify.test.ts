import { describe, expect, it } from 'vitest';

import { HeadingCounter, slugify } from './slugify';

describe('slugify', () => {
  it.each([
    ['Hello World', 'hello-world'],
    ['  Getting   Started  ', 'getting-started'],
    ['中文 标题', '中文-标题'],
    ['安装与配置：第一步', '安装与配置第一步'],
    // Final sigma: a word-final capital sigma lowers to ς, not σ.
    ['ΟΔΟΣ', 'οδος'],
    ['ΣΑΣ ΟΔΟΣ', 'σας-οδος'],
    ['Learn F#', 'learn-f'],
    ['?!…', 'section'],
    ['', 'section'],
    ['a -- b', 'a-b'],
    ['-leading and trailing-', 'leading-and-trailing'],
    ['snake_case tips', 'snakecase-tips'],
    ['Version 2.0 (beta)', 'version-20-beta'],
    ['tab\there\u3000ideographic', 'tab-here-ideographic'],
    ['Ünïcödé Ⅻ ٣', 'ünïcödé-ⅻ-٣'],
    ['emoji 🚀 rocket', 'emoji-rocket'],
    ['Root', 'root'],
  ])('%j → %j', (text, slug) => {
    expect(slugify(text)).toBe(slug);
  });
});

describe('HeadingCounter', () => {
  it('numbers repeated slugs from 2 and counts only base slugs', () => {
    const counter = new HeadingCounter();
    const ids = ['a', 'a', 'a-2', 'a', 'section', 'section'].map((slug) => counter.nextId(slug));
    expect(ids).toEqual(['a', 'a-2', 'a-2', 'a-3', 'section', 'section-2']);
  });
});
