import { describe, expect, it } from 'vitest';

import { isExternalHref, transformMarkdownUrl } from './urlTransform';

describe('transformMarkdownUrl', () => {
  it.each([
    ['https://example.com/a?b#c', 'https://example.com/a?b#c'],
    ['HTTP://EXAMPLE.COM', 'HTTP://EXAMPLE.COM'],
    ['mailto:someone@example.com', 'mailto:someone@example.com'],
    ['MailTo:someone@example.com', 'MailTo:someone@example.com'],
    ['irc://irc.example.net', 'irc://irc.example.net'],
    ['xmpp:someone@example.com', 'xmpp:someone@example.com'],
    ['guide.md', 'guide.md'],
    ['notes/guide.md#setup', 'notes/guide.md#setup'],
    ['#fragment', '#fragment'],
    ['./a:b', './a:b'],
    ['?q=a:b', '?q=a:b'],
    ['#x:y', '#x:y'],
    ['//example.com/x', '//example.com/x'],
    ['orvane-wiki:%7B%22target%22%3A%22Page%22%7D', 'orvane-wiki:%7B%22target%22%3A%22Page%22%7D'],
    ['javascript:alert(1)', ''],
    ['JaVaScRiPt:alert(1)', ''],
    ['data:text/html;base64,PHNjcmlwdD4=', ''],
    ['file:///etc/passwd', ''],
    ['vbscript:msgbox', ''],
    ['ORVANE-WIKI:%7B%7D', ''],
    ['ftp://example.com', ''],
  ])('%j → %j', (value, expected) => {
    expect(transformMarkdownUrl(value)).toBe(expected);
  });
});

describe('isExternalHref', () => {
  it.each([
    ['https://example.com', true],
    ['HTTP://example.com', true],
    ['mailto:a@b.c', true],
    ['MAILTO:a@b.c', true],
    ['//example.com', false],
    ['http:example.com', false],
    ['irc://irc.example.net', false],
    ['xmpp:someone@example.com', false],
    ['guide.md', false],
    ['#top', false],
    ['', false],
  ])('%j → %j', (href, expected) => {
    expect(isExternalHref(href)).toBe(expected);
  });
});
