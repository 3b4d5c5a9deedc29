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
