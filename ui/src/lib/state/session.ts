// Values of this window that no view observes.
export const session = {
  /** Set once by start-up when the page address pins a repository; never cleared. */
  repoWindow: false,
};
