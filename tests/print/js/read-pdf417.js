// Reads the PDF417 symbol of each PNG file named on the command line with
// the JavaScript port of ZXing, the second reader of the print tests: it
// finds symbols in scans tilted by a few degrees.
//
//   node read-pdf417.js FILE.png...
//
// Prints one line per file: the symbol's bytes in hex, or "-" when no
// symbol was read.
'use strict';

const fs = require('fs');
const { PNG } = require('pngjs');
const ZXing = require('@zxing/library');
const StringEncoding = require('@zxing/library/cjs/core/util/StringEncoding').default;

// Byte compaction hands its bytes to a Latin-1 decoder, which on Node falls
// back to decoding them as UTF-8 and fails on GBK. One character per byte
// gives the bytes back exactly.
const decode = StringEncoding.decode.bind(StringEncoding);
StringEncoding.decode = (bytes, encoding) => {
    const name = typeof encoding === 'string' ? encoding : encoding.getName();
    if (name === 'ISO-8859-1' || name === 'ISO8859_1') {
        let text = '';
        for (const b of bytes)
            text += String.fromCharCode(b & 0xff);
        return text;
    }
    return decode(bytes, encoding);
};

function luminances(png) {
    const out = new Uint8ClampedArray(png.width * png.height);
    for (let i = 0; i < out.length; ++i) {
        const r = png.data[4 * i], g = png.data[4 * i + 1], b = png.data[4 * i + 2];
        out[i] = (r * 299 + g * 587 + b * 114) / 1000;
    }
    return out;
}

function read(file) {
    const png = PNG.sync.read(fs.readFileSync(file));
    const source = new ZXing.RGBLuminanceSource(luminances(png), png.width, png.height);
    const hints = new Map([[ZXing.DecodeHintType.TRY_HARDER, true]]);
    for (const Binarizer of [ZXing.HybridBinarizer, ZXing.GlobalHistogramBinarizer]) {
        try {
            const result = new ZXing.PDF417Reader().decode(new ZXing.BinaryBitmap(new Binarizer(source)), hints);
            return Buffer.from(Array.from(result.getText(), (c) => c.charCodeAt(0))).toString('hex');
        } catch (e) {
            if (!(e instanceof ZXing.NotFoundException || e instanceof ZXing.ChecksumException ||
                  e instanceof ZXing.FormatException))
                throw e;
        }
    }
    return '-';
}

for (const file of process.argv.slice(2))
    process.stdout.write(read(file) + '\n');
