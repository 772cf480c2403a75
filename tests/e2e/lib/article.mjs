// The rendered document as comparable markup: the boxes that hold its parts
// unwrapped, attributes in name order, form state as attributes, style text
// in the engine's own form, and each diagram's drawing reduced to an empty
// <svg> (its ids differ per page).
export const NORMALIZED_ARTICLE = `
  const article = document.querySelector('article.markdown-body');
  const copy = article.cloneNode(true);
  for (const box of [...copy.querySelectorAll('.markdown-chunk')]) box.replaceWith(...box.childNodes);
  for (const diagram of copy.querySelectorAll('.markdown-diagram')) diagram.innerHTML = diagram.querySelector('svg') ? '<svg></svg>' : '';
  const inputs = [...article.querySelectorAll('input')];
  [...copy.querySelectorAll('input')].forEach((input, index) => {
    input.removeAttribute('checked');
    if (inputs[index].checked) input.setAttribute('checked', '');
  });
  for (const element of [copy, ...copy.querySelectorAll('*')]) {
    // Style text as the engine writes it back, whoever wrote it first.
    const attributes = [...element.attributes]
      .map((attribute) => [attribute.name, attribute.name === 'style' ? element.style.cssText : attribute.value])
      .sort();
    for (const [name] of attributes) element.removeAttribute(name);
    for (const [name, value] of attributes) if (element !== copy || name === 'class') element.setAttribute(name, value);
  }
  copy.normalize();
  return copy.outerHTML;
`;
