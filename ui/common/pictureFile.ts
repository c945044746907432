/** Turns a chosen file into the stored picture with the page's image decoder and a canvas. */
import type { Result } from './result';
import { centredSquare, fileRefusal, PICTURE_SIDE, PICTURE_UNREADABLE, sizeRefusal } from './pictureRules';

/** The picture as a PNG data URL, or the line that says why the file was refused. */
export type PictureFromFile = (file: File) => Promise<Result<string, string>>;

function refused(line: string): Result<string, string> {
  return { ok: false, failure: line };
}

function loadImage(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = url;
  });
}

export const pictureFromFile: PictureFromFile = async (file) => {
  const early = fileRefusal(file.size);
  if (early !== null) return refused(early);
  const url = URL.createObjectURL(file);
  try {
    // Loading reads the size from the file's header; only drawing decodes every pixel.
    const image = await loadImage(url);
    if (image === null) return refused(PICTURE_UNREADABLE);
    const refusal = sizeRefusal(image.naturalWidth, image.naturalHeight);
    if (refusal !== null) return refused(refusal);
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = PICTURE_SIDE;
    const context = canvas.getContext('2d');
    if (context === null) return refused(PICTURE_UNREADABLE);
    const { x, y, side } = centredSquare(image.naturalWidth, image.naturalHeight);
    context.imageSmoothingQuality = 'high';
    context.drawImage(image, x, y, side, side, 0, 0, PICTURE_SIDE, PICTURE_SIDE);
    return { ok: true, value: canvas.toDataURL('image/png') };
  } finally {
    URL.revokeObjectURL(url);
  }
};
