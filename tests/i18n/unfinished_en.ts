<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>Sample</name>
    <message>
        <source>표시해 둔 글</source>
        <translation>Marked text</translation>
    </message>
    <message>
        <source>보이는 글</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
