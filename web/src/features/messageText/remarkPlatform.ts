// The syntax-tree plug-in: the pre-pass markers found in the parsed tree become nodes of their own.
// A range (spoiler, underline, subtext) wraps everything between its two markers, even when
// Markdown put them in different runs; when the markers sit in different blocks the whole blocks
// between them are wrapped, so hidden text never shows outside its spoiler.
import type { Blockquote, Nodes, Parent, Root } from 'mdast';
import { MARKER_PATTERN, RANGE_KINDS, type RangeKind, type Token } from './tokens';

interface AtomNode extends Parent {
  type: 'vnAtom';
  index: number;
}

interface MarkerNode extends Parent {
  type: 'vnMarker';
  kind: RangeKind;
  open: boolean;
}

type AnyNode = Nodes | AtomNode | MarkerNode;

const PHRASING_PARENTS = new Set(['paragraph', 'heading', 'tableCell', 'emphasis', 'strong', 'delete', 'link']);
// A wrapper cannot stand between these and their rows or items.
const STRUCTURAL = new Set(['list', 'table', 'tableRow']);
const RANGE_SOURCE: Record<RangeKind, [string, string]> = {
  spoiler: ['||', '||'],
  underline: ['__', '__'],
  subtext: ['-# ', ''],
};

function atomNode(index: number, inLink: boolean): AtomNode {
  const hProperties = inLink ? { dataVnToken: index, dataVnInLink: true } : { dataVnToken: index };
  return { type: 'vnAtom', index, children: [], data: { hName: 'span', hProperties } };
}

function splitText(value: string, inLink: boolean): AnyNode[] {
  const pieces: AnyNode[] = [];
  let last = 0;
  for (const match of value.matchAll(MARKER_PATTERN)) {
    if (match.index > last) pieces.push({ type: 'text', value: value.slice(last, match.index) });
    last = match.index + match[0].length;
    if (match[1] !== undefined) {
      pieces.push(atomNode(Number(match[1]), inLink));
      continue;
    }
    const group = match.slice(2).findIndex((part) => part !== undefined);
    const kind = RANGE_KINDS[Math.floor(group / 2)]!;
    pieces.push({ type: 'vnMarker', kind, open: group % 2 === 0, children: [] });
  }
  if (last < value.length) pieces.push({ type: 'text', value: value.slice(last) });
  return pieces;
}

/** A text with its markers turned back into the source they came from (alt texts, titles). */
export function plainText(value: string, tokens: readonly Token[]): string {
  return value.replace(MARKER_PATTERN, (_whole, index: string | undefined, ...groups: unknown[]) => {
    if (index !== undefined) return tokens[Number(index)]?.raw ?? '';
    const group = groups.slice(0, RANGE_KINDS.length * 2).findIndex((part) => part !== undefined);
    const [open, close] = RANGE_SOURCE[RANGE_KINDS[Math.floor(group / 2)]!];
    return group % 2 === 0 ? open : close;
  });
}

function hasChildren(node: AnyNode): node is AnyNode & Parent {
  return 'children' in node && Array.isArray(node.children);
}

// Raw HTML is shown as the text it is; alt texts and titles keep their source.
function expandMarkers(parent: Parent, tokens: readonly Token[], inLink: boolean): void {
  const next: AnyNode[] = [];
  for (const child of parent.children as AnyNode[]) {
    if (child.type === 'text' || child.type === 'html') {
      next.push(...splitText(child.value, inLink));
      continue;
    }
    if (child.type === 'image' || child.type === 'imageReference') child.alt = plainText(child.alt ?? '', tokens);
    if ((child.type === 'link' || child.type === 'image') && child.title) child.title = plainText(child.title, tokens);
    if (hasChildren(child)) expandMarkers(child, tokens, inLink || child.type === 'link' || child.type === 'linkReference');
    next.push(child);
  }
  parent.children = next as Parent['children'];
}

interface Found {
  node: MarkerNode;
  ancestors: Parent[];
}

function findMarkers(node: Parent, ancestors: Parent[], kind: RangeKind, out: Found[]): void {
  for (const child of node.children as AnyNode[]) {
    if (child.type === 'vnMarker' && child.kind === kind) out.push({ node: child, ancestors: [...ancestors, node] });
    else if (hasChildren(child)) findMarkers(child, [...ancestors, node], kind, out);
  }
}

function removeMarker(marker: MarkerNode, parent: Parent): void {
  parent.children = parent.children.filter((child) => (child as AnyNode) !== marker);
}

function removeAllMarkers(node: Parent, marker: MarkerNode[]): void {
  node.children = node.children.filter((child) => !marker.includes(child as AnyNode as MarkerNode));
  for (const child of node.children as AnyNode[]) if (hasChildren(child)) removeAllMarkers(child, marker);
}

function wrap(kind: RangeKind, open: Found, close: Found): void {
  let depth = 0;
  while (
    depth + 1 < open.ancestors.length &&
    depth + 1 < close.ancestors.length &&
    open.ancestors[depth + 1] === close.ancestors[depth + 1]
  ) {
    depth += 1;
  }
  let parent = open.ancestors[depth]!;
  const childOf = (found: Found) => (found.ancestors[depth + 1] ?? found.node) as Parent['children'][number];
  let first = parent.children.indexOf(childOf(open));
  let last = parent.children.indexOf(childOf(close));
  while (STRUCTURAL.has(parent.type) && depth > 0) {
    depth -= 1;
    const grand = open.ancestors[depth]!;
    first = last = grand.children.indexOf(parent as Parent['children'][number]);
    parent = grand;
  }
  const inline = PHRASING_PARENTS.has(parent.type) || (parent.type as string) === 'vnRange';
  const wrapped = parent.children.slice(first, last + 1);
  const node = {
    type: 'vnRange',
    children: wrapped,
    data: { hName: inline ? 'span' : 'div', hProperties: { dataVnRange: kind } },
  };
  removeAllMarkers(node as Parent, [open.node, close.node]);
  parent.children.splice(first, last - first + 1, node as unknown as Parent['children'][number]);
}

// Ancestors recorded before an earlier wrap still lead to the marker unless that wrap moved a
// whole block above it.
function stillReaches(found: Found): boolean {
  const chain = [...found.ancestors, found.node as unknown as Parent];
  return chain.every((node, index) => index === 0 || (chain[index - 1]!.children as unknown[]).includes(node));
}

function pairRanges(root: Root, kind: RangeKind): void {
  const collect = () => {
    const found: Found[] = [];
    findMarkers(root, [], kind, found);
    return found;
  };
  let found = collect();
  let at = 0;
  while (at < found.length) {
    const open = found[at]!;
    if (!stillReaches(open)) {
      found = collect();
      at = 0;
      continue;
    }
    const closeAt = open.node.open ? found.findIndex((entry, index) => index > at && !entry.node.open) : -1;
    const close = found[closeAt];
    if (!close) {
      // A stray closing marker, or an opening one that nothing closes.
      removeMarker(open.node, open.ancestors[open.ancestors.length - 1]!);
      at += 1;
      continue;
    }
    if (!stillReaches(close)) {
      found = collect();
      at = 0;
      continue;
    }
    for (const stray of found.slice(at + 1, closeAt)) removeMarker(stray.node, stray.ancestors[stray.ancestors.length - 1]!);
    wrap(kind, open, close);
    at = closeAt + 1;
  }
}

function isCalloutAtom(node: AnyNode | undefined, tokens: readonly Token[]): node is AtomNode {
  return node?.type === 'vnAtom' && tokens[node.index]?.kind === 'callout';
}

function convertCallouts(parent: Parent, tokens: readonly Token[]): void {
  for (const child of parent.children as AnyNode[]) {
    if (child.type === 'blockquote') convertCallout(child, tokens);
    if (hasChildren(child)) convertCallouts(child, tokens);
  }
}

function convertCallout(quote: Blockquote, tokens: readonly Token[]): void {
  const head = quote.children[0];
  if (head?.type !== 'paragraph') return;
  const header = head.children[0] as AnyNode | undefined;
  if (!isCalloutAtom(header, tokens)) return;
  const token = tokens[header.index];
  if (token?.kind !== 'callout') return;
  head.children.shift();
  if (head.children[0]?.type === 'break') head.children.shift();
  if (head.children.length === 0) quote.children.shift();
  quote.data = { hName: 'div', hProperties: { dataVnCallout: token.type } };
}

/** The unified plug-in; `tokens` are the pre-pass tokens of the same text. */
export function remarkPlatform(tokens: readonly Token[]) {
  return () => (tree: Root) => {
    expandMarkers(tree, tokens, false);
    for (const kind of RANGE_KINDS) pairRanges(tree, kind);
    convertCallouts(tree, tokens);
  };
}
