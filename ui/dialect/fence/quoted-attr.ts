/** The double-quoted value of key="value" in a header; the key starts at a word boundary; empty when absent. */
export function readQuotedAttr(text: string, key: string): string {
  const escaped = key.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const match = new RegExp(`\\b${escaped}="([^"]*)"`).exec(text);
  return match ? match[1] : '';
}
