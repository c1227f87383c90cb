#!/usr/bin/env node
// Reads vCards the way a JavaScript address book does with the npm package
// "vcf", and prints what it understood in the form of read-vcard.py: one
// line per property, the property name with its parameters, a tab, and the
// components of its value as a JSON list; "END" after each card. Exits 1
// with the parser's message when a card does not parse.
//
// The package hands over each value as written, so this reader does what
// its users do with it: it decodes quoted-printable values, splits the
// structured properties at unescaped semicolons and removes the backslash
// escapes.
'use strict'

const fs = require('fs')
const vCard = require('vcf')

const STRUCTURED = new Set(['N', 'ADR', 'ORG'])
const TRANSPORT = new Set(['encoding', 'charset'])

function propertyName(field) {
  return field.replace(/([A-Z])/g, '-$1').toUpperCase()
}

function quotedPrintable(text, charset) {
  const bytes = []
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === '=' && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
      bytes.push(parseInt(text.substr(i + 1, 2), 16))
      i += 2
    } else {
      bytes.push(...Buffer.from(text[i], 'utf8'))
    }
  }
  return new TextDecoder(charset || 'utf-8', { fatal: true }).decode(Uint8Array.from(bytes))
}

// Splits at separators that no backslash escapes; the parts keep their escapes.
function splitUnescaped(text, separator) {
  const parts = []
  let current = ''
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === '\\' && i + 1 < text.length) {
      current += text[i] + text[i + 1]
      ++i
    } else if (text[i] === separator) {
      parts.push(current)
      current = ''
    } else {
      current += text[i]
    }
  }
  parts.push(current)
  return parts
}

function unescape(text) {
  return text.replace(/\\([\\;,nN])/g, (match, c) => (c === 'n' || c === 'N' ? '\n' : c))
}

function parameters(property) {
  const params = []
  for (const key of Object.keys(property)) {
    if (key === 'group' || TRANSPORT.has(key.toLowerCase())) continue
    const values = Array.isArray(property[key]) ? property[key] : [property[key]]
    for (const value of values) params.push(key.toLowerCase() + '=' + String(value).toLowerCase())
  }
  return params.sort()
}

// A photo as the hex digits of its bytes, decoded from base64 or from the
// data URI of 4.0.
function photo(value) {
  const data = value.startsWith('data:') ? value.slice(value.indexOf(',') + 1) : value
  return Buffer.from(data.replace(/\s+/g, ''), 'base64').toString('hex')
}

function components(name, property) {
  let value = property.valueOf()
  if (name === 'PHOTO') return [photo(value)]
  const encoding = property.encoding
  if (typeof encoding === 'string' && encoding.toUpperCase() === 'QUOTED-PRINTABLE') {
    value = quotedPrintable(value, property.charset)
  }
  const parts = (STRUCTURED.has(name) ? splitUnescaped(value, ';') : [value]).map(unescape)
  while (parts.length > 1 && parts[parts.length - 1] === '') parts.pop()
  return parts
}

function main() {
  const text = fs.readFileSync(process.argv[2], 'utf8')
  const out = []
  try {
    for (const card of vCard.parse(text)) {
      for (const field of Object.keys(card.data)) {
        const name = propertyName(field)
        const list = Array.isArray(card.data[field]) ? card.data[field] : [card.data[field]]
        for (const property of list) {
          out.push([name, ...parameters(property)].join(';') + '\t' + JSON.stringify(components(name, property)))
        }
      }
      out.push('END')
    }
  } catch (error) {
    process.stderr.write('vcf: ' + error.name + ': ' + error.message + '\n')
    process.exit(1)
  }
  process.stdout.write(out.map(line => line + '\n').join(''))
}

main()
