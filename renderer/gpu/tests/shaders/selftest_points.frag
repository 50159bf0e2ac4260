#version 450
layout(location = 0) flat in uint inValue;
layout(location = 0) out uint outValue;
void main() { outValue = inValue; }
