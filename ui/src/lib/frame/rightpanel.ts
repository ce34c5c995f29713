// The right panel is a region named after the header it shows.
export function rightPanelTitle(view: string): string {
  return view === 'prs' ? 'Review' : 'Working tree';
}
