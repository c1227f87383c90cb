#!/usr/bin/env node
// Reads vCard 4.0 cards with the npm package "vcard4" (RFC 6350, strict)
// and prints what it understood in the form of read-vcard.py: one line per
// property, the name with its parameters, a tab, the components of its
// value as a JSON list; "END" after each card. The structured properties
// must come with every component that the package promises (N five, ADR
// seven); a photo is printed as the hex digits of its bytes. Exits 1 with
// the parser's message when a card does not parse.
'use strict'

const fs = require('fs')
const { parse } = require('vcard4')

const COMPONENTS = {
  N: ['familyNames', 'givenNames', 'additionalNames', 'honorificPrefixes', 'honorificSuffixes'],
  ADR: ['postOfficeBox', 'extendedAddress', 'streetAddress', 'locality', 'region', 'postalCode', 'countryName'],
}

function parameters(property) {
  const params = []
  for (const [key, value] of Object.entries(property.parameters || {})) {
    for (const item of String(value).split(',')) params.push(key.toLowerCase() + '=' + item.toLowerCase())
  }
  return params.sort()
}

function components(name, value) {
  if (name === 'PHOTO') {
    return [Buffer.from(value.slice(value.indexOf(',') + 1), 'base64').toString('hex')]
  }
  let parts
  if (COMPONENTS[name]) {
    for (const key of COMPONENTS[name]) {
      if (typeof value[key] !== 'string') throw new Error(name + ' lacks its component ' + key)
    }
    parts = COMPONENTS[name].map(key => value[key])
  } else {
    parts = Array.isArray(value) ? value : [value]
  }
  parts = parts.map(part => String(part).replace(/\\([\\;,nN])/g, (m, c) => (c === 'n' || c === 'N' ? '\n' : c)))
  while (parts.length > 1 && parts[parts.length - 1] === '') parts.pop()
  return parts
}

function main() {
  const text = fs.readFileSync(process.argv[2], 'utf8')
  const out = []
  try {
    // The package reads one card a call.
    for (const card of text.split(/(?<=END:VCARD\r\n)/i).filter(c => c.trim() !== '')) {
      const { parsedVcard } = parse(card)
      out.push('VERSION\t["4.0"]')
      for (const property of parsedVcard) {
        const name = property.property.toUpperCase()
        out.push([name, ...parameters(property)].join(';') + '\t' + JSON.stringify(components(name, property.value)))
      }
      out.push('END')
    }
  } catch (error) {
    process.stderr.write('vcard4: ' + error.name + ': ' + error.message + '\n')
    process.exit(1)
  }
  process.stdout.write(out.map(line => line + '\n').join(''))
}

main()
