// Avatars: coloured initials always; a picture only while profile images are allowed.

/** The first letters of the first two words, or the first two characters of a one-word name. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  const letters = words.length === 1 ? [...words[0]].slice(0, 2).join('') : firstChar(words[0]) + firstChar(words[1]);
  return letters.toUpperCase();
}

const firstChar = (word: string) => [...word][0] ?? '';

/** h = h × 31 + code over the seed's UTF-16 units, as a signed 32-bit integer. */
export function seedHash(seed: string): number {
  let h = 0;
  for (let i = 0; i < seed.length; i++) h = (Math.imul(h, 31) + seed.charCodeAt(i)) | 0;
  return h;
}

export function avatarColor(seed: string): string {
  return `hsl(${Math.abs(seedHash(seed)) % 360}, 42%, 46%)`;
}

/** The colour seed: the address, else the hosting login, else the name. */
export function avatarSeed(email: string, login: string | null, name: string): string {
  return email || login || name;
}

// "12345+login@users.noreply.github.com": an optional id and "+", then the login.
const NOREPLY = /^(?:\d+\+)?([A-Za-z0-9-]+)@users\.noreply\.github\.com$/i;

export function loginFromEmail(email: string): string | null {
  return NOREPLY.exec(email.trim())?.[1] ?? null;
}

export const githubPicture = (login: string, size: number) =>
  `https://avatars.githubusercontent.com/${encodeURIComponent(login)}?s=${size * 2}`;

/** Gravatar answers "not found" (d=404) when it has no picture, so the initials stay. */
export const gravatarPicture = (digest: string, size: number) =>
  `https://www.gravatar.com/avatar/${digest}?s=${size * 2}&d=404`;

export async function sha256Hex(text: string): Promise<string> {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

const digests = new Map<string, Promise<string>>();

/**
 * The picture's address, or null without one. Callers ask only while pictures are allowed: with them
 * off, nothing here runs and no request leaves the machine.
 */
export async function pictureUrl(email: string, login: string | null, size: number): Promise<string | null> {
  const who = login ?? loginFromEmail(email);
  if (who) return githubPicture(who, size);
  const address = email.trim().toLowerCase();
  if (!address) return null;
  let digest = digests.get(address);
  if (!digest) digests.set(address, (digest = sha256Hex(address)));
  return gravatarPicture(await digest, size);
}
