// The Markdown an upload writes. File names and tool addresses come from outside: a bracket in a
// name or a blank or parenthesis in an address would otherwise end the link early.

/** The text escaped for a link's brackets: backslashes and brackets get a backslash, line breaks become blanks. */
export function escapeLinkText(text: string): string {
  return text.replace(/[\r\n]+/g, ' ').replace(/[\\[\]]/g, '\\$&');
}

/** The address escaped for a link's parentheses: blanks and controls percent-encoded, parentheses, angle brackets and backslashes escaped. */
export function escapeLinkDestination(url: string): string {
  return url
    .replace(
      /[\u0000-\u0020\u007f]/g,
      (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'),
    )
    .replace(/[\\()<>]/g, '\\$&');
}

/** The image link of an uploaded file. */
export function imageLink(alt: string, url: string): string {
  return `![${escapeLinkText(alt)}](${escapeLinkDestination(url)})`;
}

/** The placeholder that stands for a file while it uploads. */
export function uploadingPlaceholder(name: string): string {
  return `![Uploading ${escapeLinkText(name)}...]()`;
}

/** The notice that replaces the placeholder when there is no uploader. */
export function noUploaderNotice(name: string): string {
  return `> 提示: 尚未配置上传接口，无法粘贴图片 (${name})`;
}

/** The notice that replaces the placeholder of a failed upload. */
export function failedUploadNotice(name: string): string {
  return `> 提示: 上传失败 (${name})`;
}

/** The message of an uploaded image whose placeholder an AI answer rewrote away: the link to paste by hand. */
export function lostUploadNotice(link: string): string {
  return `图片已上传，但占位文本已被 AI 结果改写，链接未写入文档，请手动粘贴：${link}`;
}
