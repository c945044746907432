import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export interface AxeViolation {
  id: string;
  impact: string | null;
  targets: string[];
}

/**
 * Runs axe-core's WCAG 2 A/AA and best-practice rules on the page as it stands. The script is
 * evaluated through the test driver, which the page's content security policy does not govern.
 */
export async function accessibilityViolations(page: Page): Promise<AxeViolation[]> {
  await page.evaluate(AXE_SOURCE);
  return page.evaluate(async () => {
    const axe = Reflect.get(window, 'axe') as {
      run(context: Document, options: object): Promise<{
        violations: Array<{ id: string; impact: string | null; nodes: Array<{ target: unknown[] }> }>;
      }>;
    };
    const { violations } = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
    });
    return violations.map(({ id, impact, nodes }) => ({
      id,
      impact,
      targets: nodes.map((node) => node.target.join(' ')),
    }));
  });
}

export interface FocusStop {
  /** The focused control's role and accessible name, as the accessibility tree gives them ("button \"Login\""). */
  control: string;
  /** Whether the control looks different while it has the keyboard focus. */
  focusVisible: boolean;
}

/** `button "Login"` from the first line of an accessibility snapshot, without the text inside. */
function roleAndName(snapshot: string): string {
  return /^- (\w+(?: "(?:[^"\\]|\\.)*")?(?: \[[^\]]*\])*)/.exec(snapshot)?.[1] ?? snapshot;
}

/** The properties through which a control may show that it has the focus. */
const FOCUS_LOOK = ['outline-style', 'outline-width', 'outline-color', 'box-shadow', 'background-color', 'border-color', 'color'];

/**
 * Presses Tab `presses` times and describes each control reached; presses that take the focus out
 * of the page are left out. A control's look with the focus, once its transitions have ended, is
 * compared with its look after the focus has left it.
 */
export async function keyboardWalk(page: Page, presses: number): Promise<FocusStop[]> {
  await page.evaluate(() => Reflect.set(window, 'focusWalk', []));
  const controls: string[] = [];
  for (let press = 0; press < presses; press += 1) {
    await page.keyboard.press('Tab');
    const inPage = await page.evaluate(async (properties) => {
      const element = document.activeElement;
      if (!(element instanceof HTMLElement) || element === document.body) return false;
      await Promise.all(element.getAnimations().map((animation) => animation.finished.catch(() => null)));
      const style = getComputedStyle(element);
      const look = properties.map((property) => style.getPropertyValue(property)).join('|');
      (Reflect.get(window, 'focusWalk') as Array<{ element: HTMLElement; look: string }>).push({ element, look });
      return true;
    }, FOCUS_LOOK);
    if (inPage) controls.push(roleAndName(await page.locator(':focus').ariaSnapshot()));
  }
  const visible = await page.evaluate(async (properties) => {
    (document.activeElement as HTMLElement | null)?.blur();
    const walk = Reflect.get(window, 'focusWalk') as Array<{ element: HTMLElement; look: string }>;
    await Promise.all(walk.flatMap(({ element }) => element.getAnimations().map((animation) => animation.finished.catch(() => null))));
    return walk.map(({ element, look }) => {
      const style = getComputedStyle(element);
      return element.isConnected && properties.map((property) => style.getPropertyValue(property)).join('|') !== look;
    });
  }, FOCUS_LOOK);
  return controls.map((control, index) => ({ control, focusVisible: visible[index] ?? false }));
}
