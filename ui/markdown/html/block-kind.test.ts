import { describe, expect, it } from 'vitest';
import { htmlBlockKind } from './block-kind';
import { matchCloseTag, matchCommentOrDecl, matchOpenTag, matchProcessingInstruction } from './html-match';

describe('htmlBlockKind', () => {
  it.each([
    ['<script>', 1],
    ['  <PRE class="x">', 1],
    ['<style', 1],
    ['<textarea>', 1],
    ['<scripts>', 7],
    ['<!-- x', 2],
    ['<?php', 3],
    ['<!DOCTYPE html>', 4],
    ['<!doctype html>', null],
    ['<![CDATA[', 5],
    ['<div>', 6],
    ['</DIV>', 6],
    ['<div/>', 6],
    ['<table class="x"', 6],
    ['<divx>', 7],
    ['<my-element>', 7],
    ['<a href="x">  ', 7],
    ['</a>', 7],
    ['<a href="x">text', null],
    ['<a\thref="x"', null],
    ['    <div>', null],
    ['a <div>', null],
  ])('%j -> %j', (line, kind) => {
    expect(htmlBlockKind(line)).toBe(kind);
  });
});

describe('inline HTML matchers', () => {
  it.each([
    ['<a>', 3],
    ['<a/>', 4],
    ['<a  b c=d e = "f" g=\'h\' />', 26],
    ['<a b="x\ny">', 11],
    ['<a\nb>', -1],
    ['<a b="open>', -1],
    ['<a b=>', -1],
    ['<a b*c>', -1],
    ['<a b="c"d>', -1],
    ['<1a>', -1],
    ['<a_b>', -1],
  ])('open tag %j -> %d', (text, end) => {
    expect(matchOpenTag(text, 0)).toBe(end);
  });

  it.each([
    [matchCloseTag, '</a >', 5],
    [matchCloseTag, '</a b>', -1],
    [matchCloseTag, '</a\n>', -1],
    [matchCommentOrDecl, '<!-->', 5],
    [matchCommentOrDecl, '<!--->', 6],
    [matchCommentOrDecl, '<!-- a -- b -->', 15],
    [matchCommentOrDecl, '<!-- open', -1],
    [matchCommentOrDecl, '<!ELEMENT x>', 12],
    [matchCommentOrDecl, '<!element x>', -1],
    [matchCommentOrDecl, '<![CDATA[ a ]] ]]>', 18],
    [matchProcessingInstruction, '<? a > ?>', 9],
    [matchProcessingInstruction, '<? open', -1],
  ])('%o %j -> %d', (match, text, end) => {
    expect(match(text, 0)).toBe(end);
  });
});
