// The accessibility tree as Chromium itself exposes it to assistive
// technology (the DevTools protocol's full tree), flattened to what a screen
// reader walks through: each named object in reading order with its role,
// name and value.
'use strict';

// Roles that only carry structure and are left out of the reading.
const STRUCTURE = new Set([
  'RootWebArea', 'WebArea', 'generic', 'none', 'presentation', 'InlineTextBox', 'LineBreak', 'paragraph',
  'LabelText', 'Section', 'main', 'region', 'GenericContainer', 'Ignored', 'ListMarker', 'Canvas',
]);

function property(node, name) {
  const found = (node.properties || []).find((p) => p.name === name);
  return found ? found.value.value : undefined;
}

async function fullTree(page) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('Accessibility.enable');
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    return nodes;
  } finally {
    await session.detach();
  }
}

// [{role, name, value, live, modal, focused, hidden}] in document order.
// A text that only repeats its parent's name (a button's caption) is left out.
async function readingOrder(page) {
  const nodes = await fullTree(page);
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const root = nodes.find((node) => !node.parentId);
  const items = [];
  const walk = (node, parentWords) => {
    const role = node.role && node.role.value;
    const name = (node.name && node.name.value) || '';
    const value = node.value ? String(node.value.value) : '';
    if (!node.ignored && !STRUCTURE.has(role) && !(role === 'StaticText' && parentWords.includes(name))) {
      items.push({
        role,
        name,
        value,
        live: property(node, 'live'),
        modal: property(node, 'modal'),
        focused: property(node, 'focused'),
      });
    }
    const carried = !node.ignored && (name || value) ? [name, value] : parentWords;
    for (const id of node.childIds || []) {
      const child = byId.get(id);
      if (child) walk(child, carried);
    }
  };
  walk(root, []);
  return items;
}

// The live regions: for each, how it announces (polite, assertive) and the
// names of the objects inside it.
async function liveRegions(page) {
  const nodes = await fullTree(page);
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const inside = (node) => (node.childIds || []).map((id) => byId.get(id)).filter(Boolean)
    .flatMap((child) => [child, ...inside(child)]);
  return nodes
    .filter((node) => !node.ignored && property(node, 'live') && property(node, 'live') !== 'off' &&
      !(node.parentId && property(byId.get(node.parentId), 'live')))
    .map((node) => ({
      live: property(node, 'live'),
      words: inside(node).filter((child) => !child.ignored && child.name && child.name.value).map((child) => child.name.value),
    }));
}

module.exports = { fullTree, readingOrder, liveRegions, property };
