// Stands in for every Svelte component under Vitest: the rules' tests run without a DOM, yet load
// feature entries that also export views.
export default function ComponentStub(): void {}
