// The Markdown an upload writes. File names and tool addresses come from outside: a line break in
// a name would start a block of its own, a bracket or angle bracket a link or raw HTML.
import { escapeLinkDestination, escapeLinkText } from '../core/markdown-text';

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
  return `> 提示: 尚未配置上传接口，无法粘贴图片 (${escapeLinkText(name)})`;
}

/** The notice that replaces the placeholder of a failed upload. */
export function failedUploadNotice(name: string): string {
  return `> 提示: 上传失败 (${escapeLinkText(name)})`;
}

/** The message of an uploaded image whose placeholder an AI answer rewrote away: the link to paste by hand. */
export function lostUploadNotice(link: string): string {
  return `图片已上传，但占位文本已被 AI 结果改写，链接未写入文档，请手动粘贴：${link}`;
}
