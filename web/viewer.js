// placeholder
console.log('layrender');
