// Where a menu opened at a point goes: at the point, moved back inside the
// window when it would cross an edge. No DOM.

// Kept between a menu and the window's edge, in CSS pixels.
export const EdgeGap = 4;

export function MenuPlace(x, y, menuWidth, menuHeight, windowWidth, windowHeight) {
    const inside = (at, size, room) => Math.max(EdgeGap, Math.min(at, room - size - EdgeGap));
    return { left: inside(x, menuWidth, windowWidth), top: inside(y, menuHeight, windowHeight) };
}
