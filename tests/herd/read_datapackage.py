#!/usr/bin/env python3
"""Reads a Harvane herd data package as an analyst would, with Python's csv
and json modules only, and checks it against what the data files hold.

    read_datapackage.py PACKAGE_DIR EXPECTED_JSON

Checks: the descriptor and its table schemas; every file's size and header
against its schema; every value against its field's type, format and missing
values; the order by animal, then time; and the rows, counts and ear tag the
fixture worked out from the decoded data files. Exit status 0 when all hold.
"""
import csv
import json
import os
import re
import sys
from datetime import datetime

RECORDS_HEADER = ['animal', 'logger_id', 'implant_id', 'timestamp', 'logger_time', 'body_temp_c',
                  'collar_temp_c', 'activity', 'head_down', 'head_changes']
HEART_RATE_HEADER = ['animal', 'logger_id', 'implant_id', 'timestamp', 'logger_time',
                     'heart_rate_bpm']
UNITS = {'body_temp_c': '°C', 'collar_temp_c': '°C', 'heart_rate_bpm': 'beats/min'}

problems = []


def problem(text):
    problems.append(text)
    if len(problems) > 30:
        report()


def report():
    for p in problems:
        print('read_datapackage: ' + p, file=sys.stderr)
    sys.exit(1 if problems else 0)


def strftime_of(field):
    fmt = field.get('format', 'default')
    if field['type'] == 'datetime':
        return '%Y-%m-%dT%H:%M:%SZ' if fmt == 'default' else fmt
    return None


def check_value(resource, field, value, missing, line):
    where = f"{resource}:{line}: {field['name']}={value!r}"
    if value in missing:
        return None
    kind = field['type']
    try:
        if kind == 'integer':
            return int(value)
        if kind == 'number':
            number = float(value)
            if field['name'].endswith('_temp_c') and not re.fullmatch(r'-?\d+\.\d\d', value):
                problem(where + ': not two decimals')
            return number
        if kind == 'datetime':
            return datetime.strptime(value, strftime_of(field))
        if kind == 'string':
            return value
    except ValueError:
        problem(where + f': not a {kind}')
        return None
    problem(where + f': unknown type {kind}')
    return None


def read_resource(folder, resource):
    name = resource['name']
    path = os.path.join(folder, resource['path'])
    if not os.path.isfile(path):
        problem(f'{name}: {path} is missing')
        return []
    if os.path.getsize(path) != resource.get('bytes'):
        problem(f"{name}: {os.path.getsize(path)} bytes, the descriptor says {resource.get('bytes')}")
    if resource.get('type') != 'table' or resource.get('format') != 'csv':
        problem(f'{name}: not a CSV table')
    dialect = resource.get('dialect', {})
    schema = resource['schema']
    fields = schema['fields']
    missing = schema.get('missingValues', [''])
    for f in fields:
        if f['name'] in UNITS and f.get('unit') != UNITS[f['name']]:
            problem(f"{name}: {f['name']} has unit {f.get('unit')!r}")
        if not f.get('description'):
            problem(f"{name}: {f['name']} has no description")
    rows = []
    with open(path, newline='', encoding=resource.get('encoding', 'utf-8')) as file:
        reader = csv.reader(file, delimiter=dialect.get('delimiter', ','),
                            quotechar=dialect.get('quoteChar', '"'))
        header = next(reader)
        if header != [f['name'] for f in fields]:
            problem(f'{name}: header {header} is not the schema {[f["name"] for f in fields]}')
        for line, row in enumerate(reader, start=2):
            if len(row) != len(fields):
                problem(f'{name}:{line}: {len(row)} values for {len(fields)} fields')
                continue
            for field, value in zip(fields, row):
                check_value(name, field, value, missing, line)
            rows.append(row)
    with open(path, 'rb') as raw:
        ends = raw.read()
        if dialect.get('lineTerminator') == '\r\n' and ends.count(b'\n') != ends.count(b'\r\n'):
            problem(f'{name}: lines do not all end in CR LF')
    return rows


def check_order(name, rows):
    # By animal, each animal's rows together, then by time.
    seen = set()
    previous = None
    for line, row in enumerate(rows, start=2):
        key = (row[0], row[3])
        if previous is not None and row[0] != previous[0]:
            if row[0] in seen or row[0] < previous[0]:
                problem(f'{name}:{line}: animal {row[0]!r} out of order')
            seen.add(previous[0])
        elif previous is not None and key < previous:
            problem(f'{name}:{line}: time {row[3]} before {previous[1]}')
        previous = key


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    folder, expected_path = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, 'datapackage.json'), encoding='utf-8') as f:
        package = json.load(f)
    with open(expected_path, encoding='utf-8') as f:
        expected = json.load(f)
    if not package.get('$schema', '').endswith('datapackage.json'):
        problem('the descriptor names no Data Package profile')
    resources = {r['name']: r for r in package['resources']}
    if set(resources) != {'reference-data', 'records', 'heart-rate'}:
        problem(f'resources: {sorted(resources)}')
        report()
    if [f['name'] for f in resources['records']['schema']['fields']] != RECORDS_HEADER:
        problem('records.csv does not have the agreed header')
    if [f['name'] for f in resources['heart-rate']['schema']['fields']] != HEART_RATE_HEADER:
        problem('heart_rate.csv does not have the agreed header')
    if resources['heart-rate']['path'] != 'heart_rate.csv' or resources['records']['path'] != 'records.csv':
        problem('the tables are not records.csv and heart_rate.csv')
    leftovers = [n for n in os.listdir(os.path.dirname(os.path.abspath(folder)))
                 if '-partial-' in n]
    if leftovers:
        problem(f'unfinished packages left beside it: {leftovers}')

    reference = read_resource(folder, resources['reference-data'])
    records = read_resource(folder, resources['records'])
    heart = read_resource(folder, resources['heart-rate'])
    check_order('records.csv', records)
    check_order('heart_rate.csv', heart)

    for name, want in expected['animals'].items():
        mine = [r for r in records if r[0] == name]
        beats = [r for r in heart if r[0] == name]
        if len(mine) != want['records']:
            problem(f'{name}: {len(mine)} records, the data files hold {want["records"]}')
        if len(beats) != want['heart_rate_values']:
            problem(f'{name}: {len(beats)} heart-rate values, the data files hold '
                    f'{want["heart_rate_values"]}')
        for sample in want['samples']:
            i = sample['index']
            if i >= len(mine) or mine[i] != sample['row']:
                problem(f'{name}: record {i} is {mine[i] if i < len(mine) else None}, '
                        f'expected {sample["row"]}')
        for sample in want['heart_rate_samples']:
            i = sample['index']
            if i >= len(beats) or beats[i] != sample['row']:
                problem(f'{name}: heart-rate value {i} is {beats[i] if i < len(beats) else None}, '
                        f'expected {sample["row"]}')
        deployments = [r for r in reference if r[0] == name]
        if not deployments or deployments[0][3:5] != [str(want['logger_id']), str(want['implant_id'])]:
            problem(f'{name}: reference data {deployments}')
    berta = [r for r in reference if r[0] == 'Berta, the first']
    if not berta or berta[0][1] != expected['ear_tag']:
        problem(f'the ear tag read back is {berta[0][1] if berta else None!r}')
    report()


if __name__ == '__main__':
    main()
