import { describe, expect, it } from 'vitest';
import { safeChartOptions } from './chart-options';

describe('safeChartOptions', () => {
  it.each([
    [
      { tooltip: [{ trigger: 'axis' }, {}] },
      { tooltip: [{ trigger: 'axis', renderMode: 'richText' }, { renderMode: 'richText' }] },
    ],
    [{ tooltip: true }, { tooltip: { renderMode: 'richText' } }],
    [{ tooltip: { renderMode: 'html' } }, { tooltip: { renderMode: 'richText' } }],
    [[1, 2], {}],
    [
      { baseOption: { tooltip: { renderMode: 'html' } }, options: [{ tooltip: {} }] },
      {
        baseOption: { tooltip: { renderMode: 'richText' } },
        options: [{ tooltip: { renderMode: 'richText' } }],
      },
    ],
    [
      { media: [{ query: {}, option: { series: [{ tooltip: { formatter: '<b>x</b>' } }] } }] },
      {
        media: [
          { query: {}, option: { series: [{ tooltip: { formatter: '<b>x</b>', renderMode: 'richText' } }] } },
        ],
      },
    ],
    [
      { toolbox: { feature: { dataView: { readOnly: false }, saveAsImage: {} } } },
      { toolbox: { feature: { saveAsImage: {} } } },
    ],
    [{ toolbox: [{ feature: { dataView: {} } }] }, { toolbox: [{ feature: {} }] }],
    [
      { title: { text: 't', link: 'javascript:alert(1)', target: 'self', sublink: 'about:blank' } },
      { title: { text: 't', target: 'self' } },
    ],
    [
      { series: [{ type: 'treemap', data: [{ name: 'a', value: 1, link: 'about:blank' }] }] },
      { series: [{ type: 'treemap', data: [{ name: 'a', value: 1 }] }] },
    ],
    [{ axisPointer: { link: [{ xAxisIndex: 'all' }] } }, { axisPointer: { link: [{ xAxisIndex: 'all' }] } }],
    [
      {
        series: [
          { type: 'gauge', splitNumber: 1e7, axisTick: { splitNumber: 8 } },
          { type: 'pictorialBar', symbolRepeat: 1e9, data: [{ symbolRepeat: 'fixed' }] },
          { type: 'sankey', layoutIterations: Infinity },
        ],
        visualMap: { type: 'piecewise', splitNumber: 101 },
      },
      {
        series: [
          { type: 'gauge', splitNumber: 100, axisTick: { splitNumber: 8 } },
          { type: 'pictorialBar', symbolRepeat: 1000, data: [{ symbolRepeat: 'fixed' }] },
          { type: 'sankey', layoutIterations: 1000 },
        ],
        visualMap: { type: 'piecewise', splitNumber: 100 },
      },
    ],
    [
      { series: [{ type: 'graph', layout: 'force', force: { layoutAnimation: false, repulsion: 5 } }] },
      { series: [{ type: 'graph', layout: 'force', force: { layoutAnimation: true, repulsion: 5 } }] },
    ],
    [
      {
        series: [
          { symbol: 'image://javascript:alert(1)', data: [{ symbol: 'image://https://h/a.png' }] },
          { itemStyle: { color: { image: 'data:image/svg+xml,<svg/>', repeat: 'repeat' } } },
        ],
        graphic: [{ type: 'image', style: { image: 'about:blank' } }],
      },
      {
        series: [
          { data: [{ symbol: 'image://https://h/a.png' }] },
          { itemStyle: { color: { repeat: 'repeat' } } },
        ],
        graphic: [{ type: 'image', style: {} }],
      },
    ],
  ])('%j', (input, expected) => {
    expect(safeChartOptions(input)).toEqual({ ...expected, animation: false });
  });
});

describe('a calendar range', () => {
  // Ends the engine reads as a number of ms, shown as the local day it falls on.
  const day = (end: unknown) => {
    if (typeof end !== 'number') return end;
    const d = new Date(end);
    return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
  };
  const rangeOf = (range: unknown) => {
    const { calendar } = safeChartOptions({ calendar: { range, cellSize: 10 } }) as { calendar: Options };
    expect(calendar.cellSize).toBe(10);
    return Array.isArray(calendar.range) ? calendar.range.map(day) : calendar.range;
  };
  type Options = Record<string, unknown>;

  it.each([
    // Longer than three years: the end moves to three years after the start.
    [
      ['1000-01-01', '9000-12-31'],
      ['1000-01-01', '1002-12-31'],
    ],
    [
      ['9000-12-31', '1000-01-01'],
      ['1000-01-01', '1002-12-31'],
    ],
    [
      ['2017-01-01', '2020-01-01'],
      ['2017-01-01', '2019-12-31'],
    ],
    [
      ['2017/3/5 10:00', '9000'],
      ['2017/3/5 10:00', '2020-3-4'],
    ],
    [[['1000-01-01', '9000-12-31']], ['1000-01-01', '1002-12-31']],
    [{ 0: '1000-01-01', 1: '9000-12-31' }, ['1000-01-01', '1002-12-31']],
    [
      [new Date(2000, 0, 1).getTime(), 1e15],
      ['2000-1-1', '2002-12-31'],
    ],
    // Three years or less, one year, month or day, or ends the engine reads as no date: as written.
    [
      ['2017-01-01', '2019-12-31'],
      ['2017-01-01', '2019-12-31'],
    ],
    ['2017', '2017'],
    [2017, 2017],
    [['2017'], ['2017']],
    ['2017-02', '2017-02'],
    ['2017|02|01', '2017|02|01'],
    ['1000-01-01 9000-12-31', '1000-01-01 9000-12-31'],
    [
      ['1000-1-1x', '9000-12-31'],
      ['1000-1-1x', '9000-12-31'],
    ],
    [
      [null, '9000-12-31'],
      [null, '9000-12-31'],
    ],
    [
      { toString: 1, valueOf: 1 },
      { toString: 1, valueOf: 1 },
    ],
    [undefined, undefined],
  ])('%j', (range, expected) => {
    expect(rangeOf(range)).toEqual(expected);
  });

  it('is bounded in every calendar, also of a timeline or media option', () => {
    const huge = { range: ['1000-01-01', '9000-12-31'] };
    const bounded = { range: ['1000-01-01', new Date(1002, 11, 31).getTime()] };
    expect(
      safeChartOptions({
        calendar: [huge, { top: 0 }],
        baseOption: { calendar: huge },
        media: [{ option: { calendar: huge } }],
      }),
    ).toEqual({
      calendar: [bounded, { top: 0 }],
      baseOption: { calendar: bounded },
      media: [{ option: { calendar: bounded } }],
      animation: false,
    });
  });
});

describe('a pie of many slices', () => {
  const slices = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `s${i}`, value: i + 1 }));
  const angleOf = (series: Record<string, unknown>) =>
    (safeChartOptions({ series: [series] }) as { series: Record<string, unknown>[] }).series[0]
      .minShowLabelAngle;

  it.each([
    // No more labels than fit the circle at the angle: 1000.
    [{ type: 'pie', data: slices(3000) }, 0.36],
    [{ type: 'pie', data: slices(1001), minShowLabelAngle: 0.1 }, 0.36],
    [{ type: 'pie', data: slices(3000), minShowLabelAngle: 5 }, 5],
    // A pie of up to 1000 slices, and other charts, as given.
    [{ type: 'pie', data: slices(1000) }, undefined],
    [{ type: 'pie', data: slices(10), minShowLabelAngle: 0 }, 0],
    [{ type: 'bar', data: slices(3000) }, undefined],
  ])('%#', (series, angle) => {
    expect(angleOf(series)).toBe(angle);
  });
});
