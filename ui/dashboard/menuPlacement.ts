/** Where the bot menu's action menu stands so that it stays inside the window. */

/** The least room kept between the action menu and the window's bottom edge. */
export const WINDOW_MARGIN = 8;

/**
 * The action menu's top within the bot menu: level with its row (`rowTop`) where the window leaves
 * room for its `height` below that, else raised until its bottom is `WINDOW_MARGIN` above the window's
 * bottom, but never above the bot menu's own top. `menuTop` is the bot menu's top in the window.
 */
export function actionMenuTop(rowTop: number, height: number, menuTop: number, windowHeight: number): number {
  return Math.max(0, Math.min(rowTop, windowHeight - WINDOW_MARGIN - height - menuTop));
}
