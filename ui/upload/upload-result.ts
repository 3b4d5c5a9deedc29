/** What an uploader answers for one image: its address and the text for the image link. */
export interface UploadResult {
  url: string;
  msg: string;
}

/** The editor option that uploads one pasted or dropped file. */
export type Uploader = (file: File) => Promise<UploadResult>;
