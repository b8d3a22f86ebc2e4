// When a touch is a long press: held this long without moving further than
// the slop, it opens the point's menu as a right-click does. No DOM.

export const LongPressMilliseconds = 500;
// CSS pixels a finger may wander and still be holding still.
export const PressSlop = 10;

export function MovedTooFar(start, now) {
    return Math.hypot(now.x - start.x, now.y - start.y) > PressSlop;
}
