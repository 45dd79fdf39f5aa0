// Reads and writes the PNG files that the page's tests compare: 8-bit greyscale, RGB and RGBA,
// and indexed colour of 1 to 8 bits, not interlaced, as chromium's screenshots and crtcard's
// pictures are. Pixels come back as RGBA bytes, row by row.
import zlib from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const channelsOf = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4};

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

export function decodePng(bytes) {
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  let offset = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    offset += 12 + length;
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colourType: body[9],
        interlace: body[12],
      };
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!header) throw new Error('PNG without a header');
  const {width, height, depth, colourType, interlace} = header;
  const channels = channelsOf[colourType];
  const indexedDepth = colourType === 3 && [1, 2, 4, 8].includes(depth);
  if ((depth !== 8 && !indexedDepth) || interlace !== 0 || channels === undefined)
    throw new Error(`PNG of depth ${depth}, colour type ${colourType}, interlace ${interlace} is not read here`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  // Bytes per row, and the distance in bytes to the pixel on the left for the filters.
  const stride = Math.ceil((width * channels * depth) / 8);
  const step = Math.max(1, (channels * depth) >> 3);
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    switch (filter) {
      case 0:
        line.copy(out);
        break;
      case 1:
        for (let i = 0; i < stride; i++) out[i] = line[i] + (i >= step ? out[i - step] : 0);
        break;
      case 2:
        for (let i = 0; i < stride; i++) out[i] = line[i] + up[i];
        break;
      case 3:
        for (let i = 0; i < stride; i++)
          out[i] = line[i] + (((i >= step ? out[i - step] : 0) + up[i]) >> 1);
        break;
      case 4:
        for (let i = 0; i < stride; i++)
          out[i] =
            line[i] +
            paeth(i >= step ? out[i - step] : 0, up[i], i >= step ? up[i - step] : 0);
        break;
      default:
        throw new Error(`PNG row filter ${filter}`);
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  const pixels = width * height;
  if (colourType === 6) {
    rows.copy(rgba);
  } else if (colourType === 2) {
    for (let p = 0, q = 0; p < pixels; p++, q += 3) {
      rgba[p * 4] = rows[q];
      rgba[p * 4 + 1] = rows[q + 1];
      rgba[p * 4 + 2] = rows[q + 2];
      rgba[p * 4 + 3] = 255;
    }
  } else if (colourType === 0 || colourType === 4) {
    for (let p = 0; p < pixels; p++) {
      const grey = rows[p * channels];
      rgba[p * 4] = rgba[p * 4 + 1] = rgba[p * 4 + 2] = grey;
      rgba[p * 4 + 3] = colourType === 4 ? rows[p * 2 + 1] : 255;
    }
  } else {
    if (!palette) throw new Error('indexed PNG without a palette');
    const mask = (1 << depth) - 1;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const bit = x * depth;
        const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & mask;
        if (index * 3 + 2 >= palette.length) throw new Error('PNG colour outside its palette');
        const p = (y * width + x) * 4;
        rgba[p] = palette[index * 3];
        rgba[p + 1] = palette[index * 3 + 1];
        rgba[p + 2] = palette[index * 3 + 2];
        rgba[p + 3] = 255;
      }
    }
  }
  return {width, height, rgba};
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

// An RGBA picture as an 8-bit RGBA PNG file, for the pictures a failed test leaves behind.
export function encodePng({width, height, rgba}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++)
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    signature,
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw, {level: 3})),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
