import { formatPrice } from './chartFormat';
import { commonShift, zoneShape, type ProjectedZone, type ZoneShape } from './zoneGeometry';

const SVG = 'http://www.w3.org/2000/svg';

type Attributes = Record<string, string | number>;

/** One SVG element whose attributes are written only when they change. */
class Part {
  readonly element: SVGElement;
  private written = new Map<string, string>();

  constructor(parent: SVGElement, tag: string, className: string) {
    this.element = document.createElementNS(SVG, tag);
    this.set({ class: className });
    parent.append(this.element);
  }

  set(attributes: Attributes): void {
    for (const name in attributes) {
      const value = String(attributes[name]);
      if (this.written.get(name) !== value) {
        this.element.setAttribute(name, value);
        this.written.set(name, value);
      }
    }
  }

  text(value: string): void {
    if (this.element.textContent !== value) this.element.textContent = value;
  }

  show(visible: boolean): void {
    this.set({ display: visible ? 'inline' : 'none' });
  }
}

/** The SVG group of one zone, in drawing order. */
class ZoneGroup {
  readonly group: Part;
  private readonly targetArea: Part;
  private readonly stopArea: Part;
  private readonly frame: Part;
  private readonly entry: Part;
  private readonly targetLine: Part;
  private readonly targetLabel: Part;
  private readonly stopLine: Part;
  private readonly stopLabel: Part;

  constructor(svg: SVGSVGElement) {
    this.group = new Part(svg, 'g', 'risk-zone');
    const g = this.group.element;
    this.targetArea = new Part(g, 'rect', 'risk-zone__profit');
    this.stopArea = new Part(g, 'rect', 'risk-zone__loss');
    this.frame = new Part(g, 'rect', 'risk-zone__frame');
    this.entry = new Part(g, 'line', 'risk-zone__entry');
    this.targetLine = new Part(g, 'line', 'risk-zone__target');
    this.targetLabel = new Part(g, 'text', 'risk-zone__label risk-zone__label--profit');
    this.stopLine = new Part(g, 'line', 'risk-zone__stop');
    this.stopLabel = new Part(g, 'text', 'risk-zone__label risk-zone__label--loss');
  }

  draw(zone: ProjectedZone, shape: ZoneShape, precision: number): void {
    const { x, width } = shape;
    const horizontal = (y: number) => ({ x1: x, x2: x + width, y1: y, y2: y });
    this.group.set({ class: zone.open ? 'risk-zone risk-zone--open' : 'risk-zone', 'data-zone-id': zone.id });
    this.group.show(true);

    this.targetArea.show(shape.target !== null);
    this.targetLine.show(shape.target !== null);
    this.targetLabel.show(shape.target !== null);
    if (shape.target !== null && zone.takeProfit !== null) {
      this.targetArea.set({ x, width, y: shape.target.area.y, height: shape.target.area.height });
      this.targetLine.set(horizontal(shape.target.lineY));
      this.targetLabel.set({ x: shape.labelX, y: shape.target.labelY });
      this.targetLabel.text(`TP ${formatPrice(zone.takeProfit, precision)}`);
    }

    this.stopArea.show(shape.stop !== null);
    this.stopLine.show(shape.stop !== null);
    this.stopLabel.show(shape.stop !== null);
    if (shape.stop !== null && zone.stopLoss !== null) {
      const locked = zone.stopLocksProfit;
      this.stopArea.set({
        class: locked ? 'risk-zone__profit risk-zone__profit--protected' : 'risk-zone__loss',
        x,
        width,
        y: shape.stop.area.y,
        height: shape.stop.area.height,
      });
      this.stopLine.set({ class: locked ? 'risk-zone__stop risk-zone__stop--protected' : 'risk-zone__stop', ...horizontal(shape.stop.lineY) });
      this.stopLabel.set({
        class: `risk-zone__label ${locked ? 'risk-zone__label--profit' : 'risk-zone__label--loss'}`,
        x: shape.labelX,
        y: shape.stop.labelY,
      });
      this.stopLabel.text(`SL ${formatPrice(zone.stopLoss, precision)}`);
    }

    this.frame.set({ x, width, y: shape.frame.y, height: shape.frame.height });
    this.entry.set(horizontal(shape.entryY));
  }
}

/** What a zone's elements show apart from their geometry. */
function sameLook(a: ProjectedZone, b: ProjectedZone): boolean {
  return (
    a.id === b.id &&
    a.open === b.open &&
    a.stopLocksProfit === b.stopLocksProfit &&
    a.stopLoss === b.stopLoss &&
    a.takeProfit === b.takeProfit
  );
}

/**
 * Draws projected zones into one SVG element. Groups are kept between frames and only their
 * changed attributes are written; zones wholly outside the element are hidden. When a frame is the
 * last written drawing moved as a whole (a pan without a change of scale), the element is only
 * translated.
 */
export class ZoneOverlay {
  private readonly groups: ZoneGroup[] = [];
  private written: { zones: ProjectedZone[]; shapes: ZoneShape[]; precision: number } | null = null;
  private translation = '';

  constructor(private readonly svg: SVGSVGElement) {}

  draw(zones: readonly ProjectedZone[], precision: number): void {
    const width = this.svg.clientWidth;
    const shown: ProjectedZone[] = [];
    const shapes: ZoneShape[] = [];
    for (const zone of zones) {
      const shape = zoneShape(zone);
      if (width > 0 && (shape.x + shape.width < 0 || shape.x > width)) continue;
      shown.push(zone);
      shapes.push(shape);
    }
    this.svg.style.display = zones.length === 0 ? 'none' : '';

    const written = this.written;
    if (
      written !== null &&
      written.precision === precision &&
      written.zones.length === shown.length &&
      shown.every((zone, index) => sameLook(zone, written.zones[index]!))
    ) {
      const shift = commonShift(written.shapes, shapes);
      if (shift !== null) {
        this.translate(shift.dx, shift.dy);
        return;
      }
    }
    this.translate(0, 0);
    shown.forEach((zone, index) => (this.groups[index] ?? this.addGroup()).draw(zone, shapes[index]!, precision));
    for (let index = shown.length; index < this.groups.length; index += 1) this.groups[index]!.group.show(false);
    this.written = { zones: shown, shapes, precision };
  }

  /** Removes every group this overlay drew and hides the element, for the next chart to draw afresh. */
  clear(): void {
    for (const group of this.groups) group.group.element.remove();
    this.groups.length = 0;
    this.written = null;
    this.translate(0, 0);
    this.svg.style.display = 'none';
  }

  private translate(dx: number, dy: number): void {
    const translation = dx === 0 && dy === 0 ? '' : `translate(${dx}px, ${dy}px)`;
    if (translation !== this.translation) {
      this.svg.style.transform = translation;
      this.translation = translation;
    }
  }

  private addGroup(): ZoneGroup {
    const group = new ZoneGroup(this.svg);
    this.groups.push(group);
    return group;
  }
}
