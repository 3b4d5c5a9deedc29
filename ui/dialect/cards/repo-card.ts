import { createNode, type AstNode } from '../../markdown/ast';
import {
  BlockParser,
  type BlockParseContext,
  type ParseResult,
  type RenderContext,
} from '../../markdown/parser';
import { escapeHtml, trimBlankLines } from '../../markdown/common/text';
import { scanColonBlock } from '../fence/fence-scan';
import { readQuotedAttr } from '../fence/quoted-attr';
import { usableUrl } from './card-url';
import { buildRepoBadgeUrl, renderRepoBadge, repoBadgeKinds } from './repo-badges';
import { DEFAULT_REPO_SERVICE_ORIGINS, type RepoServiceOrigins } from './service-origins';
import { newTabHref } from './card-parts';

/** Opener of a repository card; the header is owner/name and its attributes. */
export const REPO_CARD_OPENER = /^ {0,3}:::(?!:)\s+repo-card(?:\s+(.*))?\s*$/;
/** Visibility shown when the header names none. */
export const DEFAULT_REPO_VISIBILITY = 'Public';

/** What a repository card's header says. */
export interface RepoCardHeader {
  repo: string;
  link: string;
  visibility: string;
}

/** Reads a repository card header; nothing when it names no repository. */
export function parseRepoCardHeader(header: string): RepoCardHeader | null {
  const text = header.trim();
  const space = text.search(/\s/);
  const repo = (space < 0 ? text : text.slice(0, space)).replace(/\.git$/, '');
  if (repo === '') return null;
  const rest = space < 0 ? '' : text.slice(space);
  return {
    repo,
    link: readQuotedAttr(rest, 'link') || readQuotedAttr(rest, 'href'),
    visibility: readQuotedAttr(rest, 'visibility') || DEFAULT_REPO_VISIBILITY,
  };
}

/** A code repository with its name, visibility, description and four status badges. */
export class RepoCardParser extends BlockParser {
  private readonly origins: RepoServiceOrigins;

  /** The service addresses default to the built-in ones. */
  constructor(origins: RepoServiceOrigins = DEFAULT_REPO_SERVICE_ORIGINS) {
    super('repo_card');
    this.origins = origins;
  }

  override openingChars(): string {
    return ':';
  }

  override canOpenAt(lines: readonly string[], index: number): boolean {
    return REPO_CARD_OPENER.test(lines[index]);
  }

  override parse(lines: readonly string[], index: number, ctx: BlockParseContext): ParseResult | null {
    const block = scanColonBlock(lines, index, REPO_CARD_OPENER);
    const header = block && parseRepoCardHeader(block.attrs);
    if (!block || !header) return null;
    const children = ctx.parseBlocks(trimBlankLines(block.innerLines));
    return {
      node: createNode('repo_card', block.nextIndex - index, undefined, children, { ...header }),
      nextIndex: block.nextIndex,
    };
  }

  override render(node: AstNode, ctx: RenderContext): string {
    const repo = String(node.props?.repo ?? '');
    const page = `${this.origins.repoPageBase}/${repo}`;
    const link = usableUrl(node.props?.link) || page;
    const name = escapeHtml(repo);
    const parts = [
      `<div class="dreva-repo-card"${this.sourceLineAttrs(node)}>`,
      '<p class="dreva-repo-card__name">',
      '<span class="dreva-repo-card__icon" aria-hidden="true"></span>',
      `<span class="dreva-repo-card__link"><a${newTabHref(link)} title="${name}">${name}</a></span>`,
      `<span class="dreva-repo-card__visibility">${escapeHtml(node.props?.visibility ?? DEFAULT_REPO_VISIBILITY)}</span>`,
      '</p>',
    ];
    const body = ctx.renderBlock(node.children);
    if (body.trim() !== '') parts.push(`<div class="dreva-repo-card__desc">${body}</div>`);
    const badges = repoBadgeKinds.map((kind) =>
      renderRepoBadge(kind, page, buildRepoBadgeUrl(this.origins.badgeBase, kind, repo)),
    );
    parts.push(`<div class="dreva-repo-card__info">${badges.join('')}</div>`, '</div>');
    return parts.join('\n');
  }
}
