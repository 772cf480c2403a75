import { describe, expect, it } from 'vitest';

import { WIKI_LINK_SCHEME, decodeWikiLinkHref, encodeWikiLinkHref, parseWikiLinkInner, splitOnce } from './wikiLinks';

describe('parseWikiLinkInner', () => {
  it.each([
    ['Page', 'Page', null, 'Page'],
    ['Page#Setup', 'Page', 'Setup', 'Page#Setup'],
    ['#Setup', '', 'Setup', 'Setup'],
    ['Page|see here', 'Page', null, 'see here'],
    ['a|b|c', 'a', null, 'b|c'],
    ['a|b#c', 'a', null, 'b#c'],
    ['a#b#c', 'a', 'b#c', 'a#b#c'],
    ['a#b|c#d', 'a', 'b', 'c#d'],
    ['  Page  #  Set up  |  alias  ', 'Page', 'Set up', 'alias'],
    ['Page#', 'Page', null, 'Page'],
    ['Page#   ', 'Page', null, 'Page'],
    ['Page|   ', 'Page', null, 'Page'],
    ['Page# x |', 'Page', 'x', 'Page#x'],
    ['\u3000笔记\u00a0#\u2003标题\ufeff', '笔记', '标题', '笔记#标题'],
    // An escaped bar, as written inside a table row, is the alias bar.
    ['Table view\\|Table', 'Table view', null, 'Table'],
    ['a\\|b\\|c', 'a', null, 'b|c'],
    ['a\\#b', 'a\\', 'b', 'a\\#b'],
  ])('%j gives target %j, heading %j, label %j', (inner, target, heading, label) => {
    expect(parseWikiLinkInner(inner)).toEqual({ payload: { target, heading }, label });
  });

  it.each([[' | x'], ['#'], [' '], [' # '], ['|alias'], ['\u3000#\u3000|x']])('%j is no wiki link', (inner) => {
    expect(parseWikiLinkInner(inner)).toBeNull();
  });
});

describe('splitOnce', () => {
  it('splits at the first separator only, and reports an absent one', () => {
    expect(splitOnce('a|b|c', '|')).toEqual(['a', 'b|c']);
    expect(splitOnce('abc', '|')).toEqual(['abc', undefined]);
    expect(splitOnce('|', '|')).toEqual(['', '']);
  });
});

describe('wiki-link addresses', () => {
  it.each([
    { target: 'Page', heading: null },
    { target: '', heading: 'Setup' },
    { target: 'dir/笔记 (draft)', heading: 'A: "quoted" \\ 100%' },
    { target: 'emoji 😀 & <tags>', heading: '#hash|pipe' },
  ])('round-trips %j', (payload) => {
    const href = encodeWikiLinkHref(payload);
    expect(href.startsWith(WIKI_LINK_SCHEME)).toBe(true);
    // No ":" after the scheme, so the URL rule and the HTML tree keep it as is.
    expect(href.slice(WIKI_LINK_SCHEME.length)).toMatch(/^[A-Za-z0-9\-_.!~*'()%]*$/);
    expect(decodeWikiLinkHref(href)).toEqual(payload);
  });

  it('writes the keys target then heading, null as null', () => {
    expect(decodeURIComponent(encodeWikiLinkHref({ target: 'a', heading: null }).slice(WIKI_LINK_SCHEME.length))).toBe(
      '{"target":"a","heading":null}',
    );
  });

  const encoded = (json: string) => WIKI_LINK_SCHEME + encodeURIComponent(json);

  it.each([
    ['another scheme', 'https://example.com/'],
    ['the scheme in another case', 'ORVANE-WIKI:' + encodeURIComponent('{"target":"a","heading":null}')],
    ['a broken percent escape', WIKI_LINK_SCHEME + '%E0%A4%A'],
    ['text that is no JSON', WIKI_LINK_SCHEME + 'Page'],
    ['nothing after the scheme', WIKI_LINK_SCHEME],
    ['JSON null', encoded('null')],
    ['a JSON text', encoded('"Page"')],
    ['a JSON number', encoded('42')],
    ['a JSON array', encoded('["Page", null]')],
    ['an empty object', encoded('{}')],
    ['a numeric target', encoded('{"target":1,"heading":null}')],
    ['an object target', encoded('{"target":{"toString":1},"heading":null}')],
    ['a missing heading', encoded('{"target":"a"}')],
    ['a numeric heading', encoded('{"target":"a","heading":2}')],
    ['a list heading', encoded('{"target":"a","heading":["x"]}')],
  ])('rejects %s without throwing', (_name, href) => {
    expect(decodeWikiLinkHref(href)).toBeNull();
  });

  it('keeps only the two payload fields of a hand-written address', () => {
    expect(decodeWikiLinkHref(encoded('{"heading":"h","target":"t","extra":true}'))).toEqual({ target: 't', heading: 'h' });
  });
});
