// Where the commit hover card goes: beside its node, inside the window.

export const CARD_W = 330;
export const CARD_H_ASSUMED = 150;
const GAP = 10;
const MARGIN = 10;
const RAISE = 6;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Right of the node, or left of it when the card would pass the right edge; never off the top or bottom. */
export function placeHoverCard(node: Box, windowWidth: number, windowHeight: number): { left: number; top: number } {
  const right = node.left + node.width + GAP;
  const left = right + CARD_W > windowWidth - MARGIN ? node.left - GAP - CARD_W : right;
  const top = Math.max(MARGIN, Math.min(node.top - RAISE, windowHeight - MARGIN - CARD_H_ASSUMED));
  return { left, top };
}
