/** What an uploader answers for one image: its address and the text for the image link. */
export interface UploadResult {
  url: string;
  msg: string;
}

/** One image as the caller hands it to the upload service. */
export interface UploadFile {
  /** The file's name without a folder part; may be empty. */
  name: string;
  /** The media type the web view reported; carried along only. */
  mime: string;
  bytes: Uint8Array;
}

/** The editor option that uploads one pasted or dropped file. */
export type FileUploader = (file: File) => Promise<UploadResult>;
