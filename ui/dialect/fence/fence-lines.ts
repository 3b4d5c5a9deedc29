/** Three colons and nothing else but white space: ends a three-colon block. */
export const FENCE_CLOSER = /^ {0,3}:::\s*$/;
/** Three colons (not four), white space and a name: opens a block that nests. */
export const FENCE_OPENER = /^ {0,3}:::(?!:)\s+\S/;
/** Four colons and nothing else but white space: ends a grid or group. */
export const DOUBLE_FENCE_CLOSER = /^ {0,3}::::\s*$/;
/** Four colons (not five), white space and a name: opens a grid or group. */
export const DOUBLE_FENCE_OPENER = /^ {0,3}::::(?!:)\s+\S/;
/** Three colons (not four) and at least one character: the generic box's opener. */
export const GENERIC_BOX_OPENER = /^ {0,3}:::(?!:)(.+)$/;
