let previousUrl: string | null = null;

/** Hands `text` to the web view as a download named `fileName`; the host asks where to save it. */
export function downloadText(fileName: string, text: string, type: string): void {
  // The download may read its data only once the user has picked a place, so the data stays until the next one.
  if (previousUrl !== null) URL.revokeObjectURL(previousUrl);
  previousUrl = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = previousUrl;
  link.download = fileName;
  link.click();
}
